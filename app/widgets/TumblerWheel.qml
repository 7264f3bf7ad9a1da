import QtQuick

// Turns the Tumbler it is declared in by one entry per notch of a mouse wheel, or per notch's
// worth of a touchpad's travel: the Tumbler itself leaves the wheel unused. An item over the
// Tumbler that takes only the wheel; presses and drags go through to the Tumbler.
Item {
    id: wheel
    // Travel not yet worth a whole entry (touchpads send small steps).
    property real pending: 0
    readonly property Item tumbler: parent

    anchors.fill: parent
    // Not a control of its own: the Tumbler carries the name a screen reader reads.
    Accessible.name: "滚轮选择"
    Accessible.ignored: true

    WheelHandler {
        target: null
        onWheel: (event) => {
            const tumbler = wheel.tumbler
            const count = tumbler.count
            if (count <= 0)
                return
            wheel.pending += event.angleDelta.y
            const steps = wheel.pending > 0 ? Math.floor(wheel.pending / 120) : Math.ceil(wheel.pending / 120)
            if (steps === 0)
                return
            wheel.pending -= steps * 120
            // Turned towards the user (a negative delta) moves on to the later entries.
            const next = tumbler.currentIndex - steps
            tumbler.currentIndex = tumbler.wrap ? ((next % count) + count) % count
                                                : Math.max(0, Math.min(count - 1, next))
        }
    }
}
