import QtQuick
import QtQuick.Layouts
import Mirelune

// One sent notification: channel tile, event title and time, status chip, the number it went to,
// and the carrier note or the failure when there is one.
Rectangle {
    id: card
    // A UsageRecord.
    property var record
    property color modeColor: Theme.accent
    // The keyboard's current card in the list.
    property bool highlighted: false

    implicitHeight: content.implicitHeight + 32
    radius: 16
    color: Theme.white
    border.width: highlighted ? 2 : 0
    border.color: modeColor
    Accessible.role: Accessible.ListItem
    Accessible.name: record.titleText + "，" + (record.formattedTime !== "" ? record.formattedTime + "，" : "") + record.statusText
    Accessible.description: record.statusMessage !== null ? record.statusMessage : ""

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                radius: 10
                color: Qt.rgba(card.modeColor.r, card.modeColor.g, card.modeColor.b, 0.1)
                Icon {
                    anchors.centerIn: parent
                    name: card.record.isSms ? "sms" : "phone"
                    size: 20
                    color: card.modeColor
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: card.record.titleText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                Text {
                    Layout.fillWidth: true
                    text: card.record.formattedTime
                    font.pixelSize: 12
                    color: Theme.hint
                    Accessible.ignored: true
                }
            }
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: chip.implicitWidth + 20
                implicitHeight: chip.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(card.record.statusColor.r, card.record.statusColor.g, card.record.statusColor.b, 0.1)
                Text {
                    id: chip
                    anchors.centerIn: parent
                    text: card.record.statusText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: card.record.statusColor
                    Accessible.ignored: true
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: phoneRow.implicitHeight + 16
            radius: 8
            color: Theme.fieldBackground
            RowLayout {
                id: phoneRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 6
                Icon { name: "phone"; size: 16; color: Theme.hint }
                Text {
                    Layout.fillWidth: true
                    text: card.record.formattedPhone
                    font.pixelSize: 13
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: card.record.statusMessage !== null
            spacing: 6
            Icon {
                Layout.alignment: Qt.AlignTop
                name: card.record.isSubmitted ? "hourglass_empty" : "warning_amber"
                size: 16
                color: card.record.statusColor
            }
            Text {
                Layout.fillWidth: true
                text: card.record.statusMessage !== null ? card.record.statusMessage : ""
                font.pixelSize: 12
                color: card.record.statusColor
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
    }
}
