import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Mirelune

// The "我的" tab: the signed-in user's card, the account menu, the product line and sign-out.
Page {
    id: page
    background: Rectangle { color: Theme.background }

    ProfileScreenState {
        id: screenState
        Component.onCompleted: start()
    }

    // Dialogs are made when first asked for: the tab's first frame does without them.
    property Component privacyDialog: null
    property Component confirmDialog: null

    function openLogoutDialog() {
        if (!confirmDialog)
            confirmDialog = Qt.createComponent("../widgets/ConfirmDialog.qml")
        var d = confirmDialog.createObject(page, {
            title: "退出登录", message: "确定要退出登录吗？", confirmText: "退出", equalButtons: true })
        d.confirmed.connect(screenState.logout)
        d.open()
    }

    Connections {
        target: screenState
        function onPrivacyDialogRequested(title, url) {
            if (!page.privacyDialog)
                page.privacyDialog = Qt.createComponent("../widgets/TermsDialog.qml")
            page.privacyDialog.createObject(page, {
                title: title, url: url, headerColor: Theme.privacyHeader,
                nbspAsSpace: true, showErrorDetail: false }).open()
        }
    }

    // Sign-out in progress: nothing can be touched until the login screen takes over. Made only
    // while signing out, so no popup outlives the window with the screen.
    Loader {
        active: screenState.loggingOut
        sourceComponent: Popup {
            id: progress
            parent: T.Overlay.overlay
            anchors.centerIn: parent
            modal: true
            closePolicy: Popup.NoAutoClose
            visible: true
            padding: 24
            background: Rectangle { radius: 12; color: Theme.white }
            contentItem: BusyIndicator {
                running: true
                Accessible.name: "正在退出登录"
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 0

            // The user card.
            Item {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 48
                SoftShadow {
                    anchors.fill: parent
                    radius: 20
                    strength: 0.06
                    blur: 16
                    offsetY: 4
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    color: Theme.white
                }
                ColumnLayout {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 10
                    Text {
                        Layout.fillWidth: true
                        text: screenState.displayName
                        font.pixelSize: 22
                        font.bold: true
                        color: Theme.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    RowLayout {
                        visible: screenState.showPhone
                        spacing: 8
                        Icon { name: "phone"; size: 18; color: Theme.hint }
                        Text {
                            Layout.fillWidth: true
                            text: screenState.phoneText
                            font.pixelSize: 15
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "手机号 " + text
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Icon { name: "mail_outline"; size: 18; color: Theme.hint }
                        Text {
                            Layout.fillWidth: true
                            text: screenState.emailText
                            font.pixelSize: 15
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "邮箱 " + text
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: 20 }

            // The menu card.
            Item {
                Layout.fillWidth: true
                implicitHeight: menu.implicitHeight
                SoftShadow {
                    anchors.fill: parent
                    radius: 20
                    strength: 0.06
                    blur: 16
                    offsetY: 4
                }
                ColumnLayout {
                    id: menu
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0
                    Repeater {
                        model: screenState.menuItems
                        delegate: ProfileMenuRow {
                            required property int index
                            required property var modelData
                            Layout.fillWidth: true
                            text: modelData.title
                            subtitle: modelData.subtitle
                            iconName: modelData.icon
                            accent: modelData.accent
                            first: modelData.first
                            last: modelData.last
                            onClicked: screenState.activate(index)
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: 32 }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Mirelune v1.0.3"
                font.pixelSize: 14
                color: Theme.hint
                Accessible.name: text
            }
            Item { Layout.preferredHeight: 4 }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "不错过任何一个重要的日子"
                font.pixelSize: 13
                color: Theme.slogan
                Accessible.name: text
            }
            Item { Layout.preferredHeight: 20 }

            AbstractButton {
                id: logoutButton
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                text: "退出登录"
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: page.openLogoutDialog()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                background: Rectangle {
                    radius: 16
                    color: logoutButton.down ? Theme.dangerPalePressed : Theme.dangerPale
                    border.width: logoutButton.visualFocus ? 2 : 0
                    border.color: Theme.danger
                }
                contentItem: Text {
                    text: logoutButton.text
                    font.pixelSize: 17
                    font.bold: true
                    color: Theme.danger
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
            }
        }
    }
}
