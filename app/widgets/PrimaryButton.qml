import QtQuick
import Mirelune

// The full-width blue action button; while busy it shows a small white ring instead of its label.
PlainButton {
    id: button
    property bool busy: false
    property int ringSize: 24
    property bool outlined: false
    property color fill: Theme.accent
    // A glyph before the label.
    property string iconName: ""
    property font font
    font.pixelSize: 17

    implicitWidth: label.implicitWidth + (glyph.visible ? glyph.width + 8 : 0) + 24
    implicitHeight: 50
    HoverHandler { cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.outlined ? (button.down ? Qt.rgba(button.fill.r, button.fill.g, button.fill.b, 0.08) : "transparent")
             : Qt.rgba(button.fill.r, button.fill.g, button.fill.b, !button.enabled ? 0.45 : button.down ? 0.85 : 1)
        border.width: button.outlined ? 1.5 : button.visualFocus ? 2 : 0
        border.color: button.outlined ? button.fill : Qt.darker(button.fill, 1.4)
    }

    Row {
        anchors.centerIn: parent
        visible: !button.busy
        spacing: 8
        // Made only for a button that has a glyph.
        Loader {
            id: glyph
            active: button.iconName !== ""
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Icon {
                name: button.iconName
                size: 20
                color: button.outlined ? button.fill : Theme.white
            }
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: button.outlined ? button.fill : Theme.white
            Accessible.ignored: true
        }
    }

    // Made only while busy: a form's first frame has no ring to turn.
    Loader {
        anchors.centerIn: parent
        active: button.busy
        sourceComponent: BusyRing {
            width: button.ringSize
            height: button.ringSize
            color: Theme.white
            Accessible.ignored: true
        }
    }
}
