import QtQuick

// A cheap blurred shadow: a few widening translucent layers. Drawn by every renderer
// (effects are not drawn offscreen) and costs nothing per frame. The layers are plain children,
// not a Repeater's: a Repeater builds its own model and an object per layer, which made up much
// of the cost of creating a card or a button that casts a shadow.
Item {
    id: shadow
    property real radius: 0
    property color color: "black"
    property real strength: 0.08 // opacity at the edge
    property real blur: 10
    property real offsetX: 0
    property real offsetY: 0
    // The colour the shadow falls on, when that is one opaque colour. The layers are then drawn
    // opaque, each already mixed with it as the translucent layers would show (outermost first):
    // the software renderer fills them instead of blending, and hands none of them to the thread
    // pool, across which it splits large translucent fills.
    property color backdrop: "transparent"
    readonly property int layers: 5
    readonly property color layerColor: Qt.rgba(color.r, color.g, color.b, strength / layers * 1.6)
    readonly property bool onPlain: backdrop.a >= 1

    // What a pixel under `covering` translucent layers shows over the backdrop.
    function mixed(covering: int): color {
        const alpha = Math.round(layerColor.a * 255) / 255
        const share = 1 - Math.pow(1 - alpha, covering)
        return Qt.rgba(backdrop.r + (color.r - backdrop.r) * share,
                       backdrop.g + (color.g - backdrop.g) * share,
                       backdrop.b + (color.b - backdrop.b) * share, 1)
    }

    component Layer: Rectangle {
        required property int index
        readonly property real spread: (index + 1) * shadow.blur / (2 * shadow.layers)
        x: shadow.offsetX - spread
        y: shadow.offsetY - spread
        z: shadow.onPlain ? shadow.layers - index : 0
        width: shadow.width + 2 * spread
        height: shadow.height + 2 * spread
        radius: shadow.radius + spread
        color: shadow.onPlain ? shadow.mixed(shadow.layers - index) : shadow.layerColor
    }
    Layer { index: 0 }
    Layer { index: 1 }
    Layer { index: 2 }
    Layer { index: 3 }
    Layer { index: 4 }
}
