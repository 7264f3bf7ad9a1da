import QtQuick
import Mirelune

// The busy figure: three quarters of a ring turning clockwise, as large as the item (its smaller
// side). Drawn once by ArcMark and turned on the render thread.
ArcMark {
    id: ring
    property bool running: visible

    implicitWidth: 60
    implicitHeight: 60
    color: Theme.busyRing
    Accessible.role: Accessible.Indicator

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: ring.running
    }
}
