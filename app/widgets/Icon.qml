import QtQuick
import Mirelune

// A Material Icons glyph: the font draws the icon named by its ligature.
Text {
    property string name
    property real size: 24

    text: name
    color: Theme.text
    font.family: IconFont.family
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // The control around an icon carries the accessible name.
    Accessible.ignored: true
}
