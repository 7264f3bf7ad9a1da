import QtQuick
import Mirelune

// The scroll bar of every list and page: a thin handle at the flickable's right edge, shown while
// it moves or the pointer is over the handle's strip, faded out half a second after; never shorter
// than it is wide. Dragging the handle scrolls; a press beside it brings the handle there.
Item {
    id: bar
    required property Flickable flickable
    readonly property real size: flickable.visibleArea.heightRatio
    readonly property real track: height - 4
    readonly property real minimumSize: width / height
    readonly property real start: minimumSize > size && size !== 1 ? flickable.visibleArea.yPosition / (1 - size) * (1 - minimumSize)
                                                                     : flickable.visibleArea.yPosition
    readonly property real length: Math.max(0, Math.min(Math.max(size, minimumSize) + Math.min(0, start), Math.max(0, 1 - start)))
    readonly property bool active: flickable.movingVertically || strip.pressed || strip.containsMouse

    parent: flickable
    anchors.right: parent.right
    anchors.top: parent.top
    anchors.bottom: parent.bottom
    width: 10
    visible: size < 1
    Accessible.ignored: true

    // Moves the view so the handle's top is at top (in the strip's coordinates).
    function scrollTo(top) {
        const free = (1 - Math.max(size, minimumSize)) * track
        if (free <= 0)
            return
        const fraction = Math.max(0, Math.min(1, (top - 2) / free))
        const whole = flickable.height / size // the scrolled extent, margins included
        const position = fraction * (1 - size)
        flickable.contentY += (position - flickable.visibleArea.yPosition) * whole
    }

    Rectangle {
        id: handle
        x: 2
        y: 2 + Math.max(0, Math.min(bar.start, Math.max(0, 1 - bar.length))) * bar.track
        width: 6
        height: bar.length * bar.track
        radius: 3
        color: strip.pressed ? Theme.scrollHandleDown : Theme.scrollHandle
        opacity: 0
        states: State {
            name: "active"
            when: bar.active && bar.size < 1
            PropertyChanges { handle.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { property: "opacity"; duration: 200; to: 0 }
            }
        }
    }

    MouseArea {
        id: strip
        property real grab: 0
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        onPressed: (mouse) => {
            if (mouse.y < handle.y || mouse.y > handle.y + handle.height) {
                bar.flickable.cancelFlick()
                bar.scrollTo(mouse.y - handle.height / 2)
            }
            grab = mouse.y - handle.y
        }
        onPositionChanged: (mouse) => {
            if (pressed)
                bar.scrollTo(mouse.y - grab)
        }
    }
}
