import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// One row of the profile menu: tinted icon tile, title over subtitle, chevron. The first and
// last rows round the card's corners; every row but the last has a divider.
AbstractButton {
    id: row
    property string iconName
    property string subtitle
    property color accent: Theme.accent
    property bool first: false
    property bool last: false

    implicitHeight: 84
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: subtitle
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Item {
        // Square where the row meets its neighbours, rounded at the card's own corners.
        Rectangle {
            anchors.fill: parent
            radius: 20
            visible: row.first || row.last
            color: row.down || row.visualFocus ? Theme.pressedRow : Theme.white
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            y: row.first ? 20 : 0
            height: parent.height - (row.first ? 20 : 0) - (row.last ? 20 : 0)
            color: row.down || row.visualFocus ? Theme.pressedRow : Theme.white
        }
        Rectangle {
            visible: !row.last
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.rowDivider
        }
    }

    contentItem: RowLayout {
        spacing: 16
        anchors.leftMargin: 16
        Item { Layout.preferredWidth: 0 }
        Rectangle {
            Layout.preferredWidth: 52
            Layout.preferredHeight: 52
            radius: 14
            color: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.1)
            Icon {
                anchors.centerIn: parent
                name: row.iconName
                size: 24
                color: row.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: row.text
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.title
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Text {
                Layout.fillWidth: true
                text: row.subtitle
                font.pixelSize: 14
                color: Theme.hint
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        Icon {
            name: "chevron_right"
            size: 24
            color: Theme.chevron
        }
        Item { Layout.preferredWidth: 4 }
    }
}
