import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Mirelune

// The event list's delete confirmation. Made by the list the first time it is asked for (most
// visits never need it), so the list itself loads no controls library.
Dialog {
    id: deleteDialog
    // The list's ListScreenState.
    required property ListScreenState screenState
    objectName: "deleteDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, parent.width - 48)
    modal: true
    title: "删除事件"
    closePolicy: deleteDialog.screenState.deleting ? Popup.NoAutoClose : Popup.CloseOnEscape
    // Where the keyboard was before the dialog; it goes back there when the dialog closes.
    property Item returnFocusTo: null
    onClosed: {
        deleteDialog.screenState.cancelDelete()
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus()
        returnFocusTo = null
    }
    padding: 24
    topPadding: 12
    bottomPadding: 4
    onOpened: cancelButton.forceActiveFocus()

    background: Rectangle {
        radius: 14
        color: Theme.white
    }
    header: Text {
        text: deleteDialog.title
        topPadding: 22
        leftPadding: 24
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: Theme.title
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    contentItem: Text {
        text: "确定要删除这个事件吗？"
        font.pixelSize: 15
        color: Theme.text
        wrapMode: Text.Wrap
        Accessible.name: text
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        rightPadding: 20
        DialogButton {
            id: confirmButton
            text: "删除"
            flat: true
            flatFont.pixelSize: 15
            flatColor: Theme.deleteRed
            onClicked: deleteDialog.screenState.confirmDelete()
        }
        DialogButton {
            id: cancelButton
            text: "取消"
            flat: true
            flatFont.pixelSize: 15
            flatColor: Theme.dialogCancel
            onClicked: deleteDialog.screenState.cancelDelete()
        }
    }
}
