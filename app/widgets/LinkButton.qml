import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// A text that acts as a button: links in the agreement row and the text buttons under the forms.
AbstractButton {
    id: link
    property color color: Theme.accent
    property bool underline: false
    property bool bold: false
    property int pixelSize: 14

    padding: 2
    Accessible.role: underline ? Accessible.Link : Accessible.Button
    Accessible.name: text
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: Text {
        text: link.text
        color: link.color
        font.pixelSize: link.pixelSize
        font.underline: link.underline || link.visualFocus
        font.bold: link.bold
        // Centred like the plain words beside it in the agreement row, so their baselines meet.
        verticalAlignment: Text.AlignVCenter
        opacity: link.down ? 0.6 : 1
        Accessible.ignored: true
    }
    background: Item {}
}
