import QtQuick
import Mirelune

// A dialog's button: plain text, or filled with its accent (the editor's by default), or flat
// (the sheets and the delete question): the toolkit's plain look, a face only while pressed.
PlainButton {
    id: button
    property bool filled: false
    property color accent: Theme.formAccent
    property bool flat: false
    // The flat label's resting colour and its font; it turns blue while the keyboard is on it.
    property color flatColor: Theme.plainButtonText
    property alias flatFont: flatLabel.font

    implicitWidth: flat ? Math.max(100, flatLabel.implicitWidth + 16) : Math.max(72, label.implicitWidth + 32)
    implicitHeight: flat ? Math.max(40, flatLabel.implicitHeight + 12) : 40

    Rectangle {
        anchors.fill: parent
        visible: !button.flat || button.down
        radius: button.flat ? 0 : 10
        color: button.flat ? Theme.plainButtonDown
             : button.filled ? (button.down ? Qt.darker(button.accent, 1.15) : button.accent)
             : (button.down ? Theme.background : "transparent")
        border.width: !button.flat && button.visualFocus ? 2 : 0
        border.color: button.filled ? Qt.darker(button.accent, 1.4) : button.accent
    }
    Text {
        id: label
        anchors.fill: parent
        visible: !button.flat
        text: button.text
        font.pixelSize: 15
        font.bold: button.filled
        color: button.filled ? Theme.white : Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
    // Centred on whole pixels, as the toolkit's label is.
    Text {
        id: flatLabel
        visible: button.flat
        x: Math.round((button.width - implicitWidth) / 2)
        y: Math.round((button.height - implicitHeight) / 2)
        text: button.text
        color: button.visualFocus && !button.down ? Theme.plainButtonFocus : button.flatColor
        Accessible.ignored: true
    }
}
