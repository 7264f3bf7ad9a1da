import QtQuick
import Mirelune

// The waiting figure: a turning, breathing ring with a graduation cap, and a message.
Column {
    id: root
    property string message
    property real size: 60

    spacing: 20
    Accessible.role: Accessible.Indicator
    Accessible.name: message

    CustomLoadingAnimationState { id: clock }

    NumberAnimation {
        target: clock
        property: "progress"
        from: 0
        to: 1
        duration: clock.periodMs
        loops: Animation.Infinite
        running: root.visible
    }

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.size
        height: root.size

        Item {
            id: figure
            anchors.fill: parent
            rotation: clock.rotationDegrees
            scale: clock.scale

            Canvas {
                anchors.fill: parent
                onPaint: {
                    var ctx = getContext("2d")
                    ctx.reset()
                    var c = width / 2
                    var g = ctx.createConicalGradient(c, c, 0)
                    g.addColorStop(0.0, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.2))
                    g.addColorStop(0.5, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5))
                    g.addColorStop(1.0, Theme.accent)
                    ctx.fillStyle = g
                    ctx.beginPath()
                    ctx.arc(c, c, c, 0, 2 * Math.PI)
                    ctx.fill()
                }
            }

            Rectangle {
                anchors.fill: parent
                anchors.margins: root.size / 10
                radius: width / 2
                color: Theme.paleDisc
                // Drawn from a shipped mask: the view shown while a stored session is read loads
                // no icon font.
                Icon {
                    anchors.centerIn: parent
                    size: 24
                    name: "school"
                    color: Theme.accent
                }
            }
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.message
        font.pixelSize: 14
        color: Theme.secondaryText
        Accessible.ignored: true
    }
}
