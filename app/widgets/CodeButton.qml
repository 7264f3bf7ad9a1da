import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// The SMS code button beside the code field: blue when a code may be requested, grey while counting.
Button {
    id: button
    implicitHeight: 48
    implicitWidth: Math.max(116, label.implicitWidth + 24)
    font.pixelSize: 14
    Accessible.name: text

    background: Rectangle {
        radius: 12
        color: button.enabled ? (button.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent) : Theme.disabledFill
        border.width: button.visualFocus ? 2 : 0
        border.color: Qt.darker(Theme.accent, 1.4)
    }
    contentItem: Text {
        id: label
        text: button.text
        font: button.font
        color: button.enabled ? Theme.white : Theme.countdownText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
