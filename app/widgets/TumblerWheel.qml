import QtQuick

// Turns the Tumbler it is declared in by one entry per notch of a mouse wheel, or per notch's
// worth of a touchpad's travel: the Tumbler itself leaves the wheel unused.
WheelHandler {
    id: handler
    // Travel not yet worth a whole entry (touchpads send small steps).
    property real pending: 0

    target: null
    onWheel: (event) => {
        const tumbler = handler.parent
        const count = tumbler.count
        if (count <= 0)
            return
        pending += event.angleDelta.y
        const steps = pending > 0 ? Math.floor(pending / 120) : Math.ceil(pending / 120)
        if (steps === 0)
            return
        pending -= steps * 120
        // Turned towards the user (a negative delta) moves on to the later entries.
        const next = tumbler.currentIndex - steps
        tumbler.currentIndex = tumbler.wrap ? ((next % count) + count) % count
                                            : Math.max(0, Math.min(count - 1, next))
    }
}
