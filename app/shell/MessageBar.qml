import QtQuick
import Mirelune

// The transient message bar; Messages.show() drives it. The root loads it at the first message
// and places it at the top of the window under the screen's app bar: the account screens have
// only their logo there, while the bottom holds their links and the home screen's navigation bar.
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
        box.color = colour.a > 0 ? colour : Theme.messageBar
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
        anchors.top: parent.top
        anchors.margins: bar.floating ? 12 : 0
        height: label.implicitHeight + 28
        radius: bar.floating ? 8 : 0
        color: Theme.messageBar

        Icon {
            id: glyph
            visible: name !== ""
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            color: Theme.white
        }

        Text {
            id: label
            anchors.fill: parent
            anchors.leftMargin: glyph.visible ? 16 + 20 + 10 : 16
            anchors.rightMargin: 16
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            color: Theme.white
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
