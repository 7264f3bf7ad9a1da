import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// A dialog's footer button: plain text, or filled with the editor accent.
AbstractButton {
    id: button
    property bool filled: false

    implicitWidth: Math.max(72, label.implicitWidth + 32)
    implicitHeight: 40
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 10
        color: button.filled ? (button.down ? Qt.darker(Theme.formAccent, 1.15) : Theme.formAccent)
                             : (button.down ? Theme.background : "transparent")
        border.width: button.visualFocus ? 2 : 0
        border.color: button.filled ? Qt.darker(Theme.formAccent, 1.4) : Theme.formAccent
    }
    contentItem: Text {
        id: label
        text: button.text
        font.pixelSize: 15
        font.bold: button.filled
        color: button.filled ? Theme.white : Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
