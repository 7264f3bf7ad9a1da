import QtQuick
import Mirelune

// A small circular button holding one icon; its accessible name says what it does.
PlainButton {
    id: button
    property string iconName
    property color iconColor: Theme.text
    property string label

    implicitWidth: 36
    implicitHeight: 36
    text: label
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.down ? Qt.darker(Theme.roundButtonBackground, 1.08) : Theme.roundButtonBackground
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.cardFocus
    }
    Icon {
        anchors.centerIn: parent
        size: 20
        name: button.iconName
        color: button.iconColor
    }
}
