import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Mirelune

// The user agreement or privacy policy in a modal dialog. Each dialog fetches anew;
// it is destroyed when closed.
Popup {
    id: dialog
    property string title
    property string url
    property color headerColor: Theme.accent
    // The privacy page of the profile reads "&nbsp;" as a space and shows no failure detail.
    property bool nbspAsSpace: false
    property bool showErrorDetail: true

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width * 0.98, parent.width - 16) : 0
    height: parent ? Math.min(parent.height * 0.85, parent.height - 48) : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onClosed: destroy()

    TermsDialogState {
        id: terms
        url: dialog.url
        nbspAsSpace: dialog.nbspAsSpace
        Component.onCompleted: load()
    }

    background: Rectangle {
        radius: 8
        color: Theme.white
    }

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            radius: 8
            color: dialog.headerColor
            // Square off the lower corners; only the upper ones are rounded.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.radius
                color: parent.color
            }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: close.left
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                color: Theme.white
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            PlainButton {
                id: close
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                text: "关闭"
                onClicked: dialog.close()
                // Seen only when the keyboard is on it.
                Rectangle {
                    anchors.fill: parent
                    visible: close.visualFocus
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.white
                }
                Icon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 24
                    color: Theme.white
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                anchors.centerIn: parent
                visible: terms.phase === TermsDialogState.Loading
                spacing: 12
                BusyRing {
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "加载中..."
                    color: Theme.secondaryText
                    font.pixelSize: 14
                    Accessible.name: text
                }
            }

            Column {
                anchors.centerIn: parent
                width: parent.width - 32
                visible: terms.phase === TermsDialogState.Failed
                spacing: 8
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "加载失败，请稍后重试"
                    color: Theme.error
                    font.pixelSize: 16
                    Accessible.name: text
                }
                Text {
                    visible: dialog.showErrorDetail
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: terms.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                    font.pixelSize: 13
                    Accessible.name: text
                }
            }

            Text {
                anchors.centerIn: parent
                visible: terms.phase === TermsDialogState.NoDocument
                text: "无法加载内容"
                color: Theme.secondaryText
                font.pixelSize: 14
                Accessible.name: text
            }

            Flickable {
                id: body
                anchors.fill: parent
                visible: terms.phase === TermsDialogState.Loaded
                clip: true
                contentWidth: width
                contentHeight: document.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollHandle { flickable: body }
                Text {
                    id: document
                    x: 16
                    y: 16
                    width: body.width - 32
                    text: terms.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    lineHeight: 1.5
                    color: Theme.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
