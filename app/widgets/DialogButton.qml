import QtQuick
import Mirelune

// A dialog's footer button: plain text, or filled with its accent (the editor's by default).
PlainButton {
    id: button
    property bool filled: false
    property color accent: Theme.formAccent

    implicitWidth: Math.max(72, label.implicitWidth + 32)
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: button.filled ? (button.down ? Qt.darker(button.accent, 1.15) : button.accent)
                             : (button.down ? Theme.background : "transparent")
        border.width: button.visualFocus ? 2 : 0
        border.color: button.filled ? Qt.darker(button.accent, 1.4) : button.accent
    }
    Text {
        id: label
        anchors.fill: parent
        text: button.text
        font.pixelSize: 15
        font.bold: button.filled
        color: button.filled ? Theme.white : Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
