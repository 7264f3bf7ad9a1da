import QtQuick
import Mirelune

// A text that acts as a button: links in the agreement row and the text buttons under the forms.
PlainButton {
    id: link
    property color color: Theme.accent
    property bool underline: false
    property bool bold: false
    property int pixelSize: 14
    property real padding: 2

    implicitWidth: label.implicitWidth + 2 * padding
    implicitHeight: label.implicitHeight + 2 * padding
    Accessible.role: underline ? Accessible.Link : Accessible.Button
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    // The keyboard's ring (an underlined link shows no other change when focused).
    Rectangle {
        anchors.fill: parent
        visible: link.visualFocus
        radius: 4
        color: "transparent"
        border.width: 1.5
        border.color: link.color
    }

    Text {
        id: label
        x: link.padding
        y: link.padding
        width: link.width - 2 * link.padding
        height: link.height - 2 * link.padding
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
}
