import QtQuick
import Mirelune

// A switch's track and white knob, the knob to the right when checked; the control around it
// carries the behaviour and the accessible name.
Rectangle {
    id: track
    property bool checked: false
    property color onColor: Theme.accent
    property color offColor: Theme.disabledFill
    // The knob's margin inside the track.
    property int inset: 2

    radius: height / 2
    color: checked ? onColor : offColor

    Rectangle {
        x: track.checked ? track.width - width - track.inset : track.inset
        y: track.inset
        width: track.height - 2 * track.inset
        height: width
        radius: width / 2
        color: Theme.white
        Behavior on x { NumberAnimation { duration: 120 } }
    }
}
