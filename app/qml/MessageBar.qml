import QtQuick
import Mirelune

// The transient message bar at the bottom of the window; Messages.show() drives it. The root
// loads it at the first message and gives it its width.
Item {
    id: bar
    width: parent ? parent.width : 0
    implicitHeight: box.height + (floating ? 24 : 0)
    visible: opacity > 0
    opacity: 0

    property bool floating: false
    property alias text: label.text

    function show(message, colour, durationMs, isFloating, iconName) {
        if (!message)
            return
        label.text = message
        glyph.name = iconName ? iconName : ""
        box.color = colour.a > 0 ? colour : "#323232"
        floating = isFloating
        hideTimer.interval = durationMs > 0 ? durationMs : 4000
        bar.opacity = 1
        hideTimer.restart()
    }

    Behavior on opacity { NumberAnimation { duration: 150 } }

    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: bar.floating ? 12 : 0
        height: label.implicitHeight + 28
        radius: bar.floating ? 8 : 0
        color: "#323232"

        Icon {
            id: glyph
            visible: name !== ""
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            color: "white"
        }

        Text {
            id: label
            anchors.fill: parent
            anchors.leftMargin: glyph.visible ? 16 + 20 + 10 : 16
            anchors.rightMargin: 16
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 14
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    Timer {
        id: hideTimer
        onTriggered: bar.opacity = 0
    }
}
