import QtQuick
import Mirelune

// The busy figure: ten dots round a circle, filled one after another clockwise from the top, then
// emptied in the same order, every two seconds; dark outlines on the inner square 6 px in from
// the edges. Plain items, so a screen that waits loads no controls library for it.
Item {
    id: figure
    property bool running: visible
    property color color: Theme.busyDots
    readonly property real side: Math.min(width, height) - 12
    // Whole pixels, as the controls' figure had them (a side under 12 draws nothing).
    readonly property int dotRadius: Math.floor(side / 12)
    readonly property real reach: side / 2 - dotRadius
    property real time: 0
    readonly property real firstHalf: time <= 1000 ? time / 1000 : 0
    readonly property real secondHalf: time > 1000 ? (time - 1000) / 1000 : 0

    implicitWidth: 60
    implicitHeight: 60
    Accessible.role: Accessible.Indicator

    NumberAnimation on time {
        from: 0
        to: 2000
        duration: 2000
        loops: Animation.Infinite
        running: figure.running && figure.dotRadius > 0
    }

    component Dot: Rectangle {
        required property int index
        readonly property real angle: index * Math.PI / 5
        readonly property bool filled: figure.firstHalf > index / 10 || (figure.secondHalf > 0 && figure.secondHalf < index / 10)
        visible: figure.dotRadius > 0
        x: (figure.width - figure.side) / 2 + figure.reach + figure.reach * Math.sin(angle)
        y: (figure.height - figure.side) / 2 + figure.reach - figure.reach * Math.cos(angle)
        width: 2 * figure.dotRadius
        height: width
        radius: figure.dotRadius
        color: filled ? figure.color : "transparent"
        border.width: 1
        border.color: figure.color
    }
    Dot { index: 0 }
    Dot { index: 1 }
    Dot { index: 2 }
    Dot { index: 3 }
    Dot { index: 4 }
    Dot { index: 5 }
    Dot { index: 6 }
    Dot { index: 7 }
    Dot { index: 8 }
    Dot { index: 9 }
}
