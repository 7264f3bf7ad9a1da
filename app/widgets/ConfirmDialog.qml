import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Mirelune

// A small modal question with a cancel and a confirm button. Made on demand and destroyed
// when closed; Esc, a tap outside and "取消" all end in cancelled().
Popup {
    id: dialog
    property string title
    property string titleIcon: ""
    property string message
    property string cancelText: "取消"
    property string confirmText: "确定"
    property color confirmColor: Theme.danger
    // The logout question has two equal buttons side by side; the others keep them at the right.
    property bool equalButtons: false
    property bool dismissible: true
    // Where extra controls (a text field) go, between the message and the buttons.
    readonly property alias extraContent: extra
    signal confirmed()
    signal cancelled()

    property bool answered: false
    function confirm() {
        answered = true
        close()
        confirmed()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 48, 360) : 0
    modal: true
    focus: true
    padding: 24
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape
    onClosed: {
        if (!answered)
            cancelled()
        destroy()
    }

    background: Rectangle {
        radius: 16
        color: Theme.white
    }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                visible: dialog.titleIcon !== ""
                name: dialog.titleIcon
                size: 24
                color: Theme.danger
            }
            Text {
                Layout.fillWidth: true
                text: dialog.title
                font.pixelSize: 18
                font.bold: true
                color: Theme.title
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        Text {
            Layout.fillWidth: true
            visible: dialog.message !== ""
            text: dialog.message
            font.pixelSize: 15
            lineHeight: 1.3
            color: Theme.text
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ColumnLayout {
            id: extra
            Layout.fillWidth: true
            visible: children.length > 0
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Item {
                visible: !dialog.equalButtons
                Layout.fillWidth: true
            }
            DialogButton {
                id: cancelButton
                Layout.fillWidth: dialog.equalButtons
                Layout.preferredWidth: dialog.equalButtons ? 1 : implicitWidth
                text: dialog.cancelText
                filled: false
                onClicked: dialog.close()
            }
            DialogButton {
                Layout.fillWidth: dialog.equalButtons
                Layout.preferredWidth: dialog.equalButtons ? 1 : implicitWidth
                text: dialog.confirmText
                accent: dialog.confirmColor
                filled: true
                onClicked: dialog.confirm()
            }
        }
    }

    // The first control of the content, else the cancel button, takes the keyboard focus.
    onOpened: {
        for (var i = 0; i < extra.children.length; ++i) {
            if (extra.children[i].activeFocusOnTab) {
                extra.children[i].forceActiveFocus()
                return
            }
        }
        cancelButton.forceActiveFocus()
    }
}
