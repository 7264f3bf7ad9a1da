import QtQuick
import Mirelune

// The SMS code button beside the code field: blue when a code may be requested, grey while counting.
PlainButton {
    id: button
    implicitHeight: 48
    implicitWidth: Math.max(116, label.implicitWidth + 24)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.enabled ? (button.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent) : Theme.disabledFill
        border.width: button.visualFocus ? 2 : 0
        border.color: Qt.darker(Theme.accent, 1.4)
    }
    Text {
        id: label
        anchors.fill: parent
        text: button.text
        font.pixelSize: 14
        color: button.enabled ? Theme.white : Theme.countdownText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
