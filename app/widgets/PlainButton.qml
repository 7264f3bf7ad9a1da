import QtQuick
import Mirelune

// The one button, on plain Qt Quick: a click, Enter, Space or the screen reader's press activates
// it, Tab reaches it, and a mouse press gives it focus without showing the focus; the focus shows
// only when the keyboard brought it. Instances draw themselves (down and visualFocus tell them
// how).
KeyboardFocusItem {
    id: control
    property string text
    property bool checked: false
    // false: a click leaves the keyboard focus where it is (an eye button inside a field).
    property bool focusOnPress: true
    readonly property bool down: mouse.pressed || keyDown
    readonly property bool visualFocus: activeFocus && keyboardFocus
    property bool keyDown: false
    signal clicked()

    implicitWidth: 40
    implicitHeight: 40
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: if (control.enabled) control.clicked()

    onActiveFocusChanged: {
        if (!activeFocus)
            keyDown = false
    }

    // Enter acts at once, as a form's submit key; Space on release, as a pushed button.
    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !event.isAutoRepeat) {
            event.accepted = true
            control.clicked()
        } else if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
            control.keyDown = true
            event.accepted = true
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && control.keyDown) {
            control.keyDown = false
            event.accepted = true
            control.clicked()
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        onPressed: {
            if (control.focusOnPress && !control.activeFocus)
                control.forceActiveFocus(Qt.MouseFocusReason)
        }
        onClicked: control.clicked()
    }
}
