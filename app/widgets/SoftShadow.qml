import QtQuick

// A cheap blurred shadow: a few widening translucent layers. Drawn by every renderer
// (effects are not drawn offscreen) and costs nothing per frame.
Item {
    id: shadow
    property real radius: 0
    property color color: "black"
    property real strength: 0.08 // opacity at the edge
    property real blur: 10
    property real offsetX: 0
    property real offsetY: 0
    readonly property int layers: 5

    Repeater {
        model: shadow.layers
        Rectangle {
            readonly property real spread: (index + 1) * shadow.blur / (2 * shadow.layers)
            x: shadow.offsetX - spread
            y: shadow.offsetY - spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, shadow.strength / shadow.layers * 1.6)
        }
    }
}
