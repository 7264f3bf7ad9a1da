import QtQuick
import QtQuick.Layouts
import Mirelune

// One event of the calendar's day list: category bar and icon tile, title, description, the
// tag (or category) pill and the reminder text. Tapping it opens the event.
PlainButton {
    id: card
    property string title
    property string description
    property string labelText
    property string reminder
    property string iconName
    property color color
    property color lightColor

    implicitWidth: body.implicitWidth
    implicitHeight: Math.max(88, body.implicitHeight + 24)
    text: title

    // The category colour shows as a 4-pixel bar along the left edge.
    // Only the left end is drawn in the category colour: a coloured card under the white one would
    // show a coloured hairline around the white one's rounded corners on the right.
    Item {
        anchors.fill: parent
        Rectangle {
            width: 4 + 2 * radius
            height: parent.height
            radius: 12
            color: card.color
        }
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 4
            radius: 12
            color: card.down ? Qt.darker(Theme.card, 1.03) : Theme.card
            border.width: card.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }

    RowLayout {
        id: body
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12
        Rectangle {
            Layout.leftMargin: 16
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 10
            color: card.lightColor
            Icon {
                anchors.centerIn: parent
                name: card.iconName
                size: 22
                color: card.color
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 12
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: card.title
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.title
                Accessible.ignored: true
            }
            Text {
                Layout.fillWidth: true
                text: card.description
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                color: Theme.secondaryText
                // An empty description still keeps its line.
                Layout.minimumHeight: fontMetrics.height
                Accessible.name: text
                FontMetrics { id: fontMetrics; font.pixelSize: 13 }
            }
            RowLayout {
                Layout.fillWidth: true
                Rectangle {
                    implicitWidth: label.implicitWidth + 16
                    implicitHeight: label.implicitHeight + 6
                    radius: height / 2
                    color: card.lightColor
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: card.labelText
                        font.pixelSize: 12
                        color: card.color
                        Accessible.name: text
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    Layout.maximumWidth: body.width / 2
                    text: card.reminder
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Theme.hint
                    Accessible.name: text
                }
            }
        }
    }
}
