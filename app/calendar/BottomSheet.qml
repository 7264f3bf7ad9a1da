import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Mirelune

// A modal sheet that rises from the bottom of the window; Esc or a tap outside closes it.
Popup {
    id: sheet
    parent: T.Overlay.overlay
    width: parent ? parent.width : 0
    y: parent ? parent.height - height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 16
        color: Theme.white
        // Only the upper corners are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }
}
