import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Mirelune

// The "我的" tab: the signed-in user's card, the account menu, the product line and sign-out.
// Plain Qt Quick items: the tab is built on every visit.
FocusScope {
    id: page

    // Read out as a page, not a stop of its own: the keyboard stops on its controls.
    Accessible.role: Accessible.PageTab
    Accessible.focusable: false

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ProfileScreenState {
        id: screenState
        Component.onCompleted: start()
    }

    // Dialogs are made when first asked for: the tab's first frame does without them.
    property Component privacyDialog: null
    property Component confirmDialog: null
    property Component exportDialog: null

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
        function onExportFileRequested(folder) {
            if (!page.exportDialog)
                page.exportDialog = Qt.createComponent("ExportFileDialog.qml")
            var d = page.exportDialog.createObject(page, { currentFolder: folder })
            d.accepted.connect(function() { screenState.exportTo(d.selectedFile); d.destroy() })
            d.rejected.connect(function() { d.destroy() })
            d.open()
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
            contentItem: BusyRing {
                Accessible.name: "正在退出登录"
            }
        }
    }

    FocusFlickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.height + 40

        Column {
            id: column
            x: 20
            y: 20
            width: flick.width - 40

            // The user card.
            Item {
                width: column.width
                height: card.height + 48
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
                Column {
                    id: card
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 10
                    Text {
                        width: card.width
                        text: screenState.displayName
                        font.pixelSize: 22
                        font.bold: true
                        color: Theme.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    ContactLine {
                        visible: screenState.showPhone
                        icon: "phone"
                        text: screenState.phoneText
                        label: "手机号 "
                    }
                    ContactLine {
                        icon: "mail_outline"
                        text: screenState.emailText
                        label: "邮箱 "
                    }
                }
            }

            Item { width: 1; height: 20 }

            // The menu card.
            Item {
                width: column.width
                height: menu.height
                SoftShadow {
                    anchors.fill: parent
                    radius: 20
                    strength: 0.06
                    blur: 16
                    offsetY: 4
                }
                Column {
                    id: menu
                    width: parent.width
                    Repeater {
                        model: screenState.menuItems
                        delegate: ProfileMenuRow {
                            required property int index
                            required property var modelData
                            width: menu.width
                            text: modelData.title
                            subtitle: index === ProfileScreenState.ExportCalendar && screenState.exporting
                                      ? "正在导出…" : modelData.subtitle
                            iconName: modelData.icon
                            accent: modelData.accent
                            first: modelData.first
                            last: modelData.last
                            toggle: modelData.toggle
                            checked: toggle && screenState.desktopNotifications
                            onClicked: screenState.activate(index)
                        }
                    }
                }
            }

            Item { width: 1; height: 32 }

            Text {
                x: (column.width - width) / 2
                text: "Mirelune v1.0.3"
                font.pixelSize: 14
                color: Theme.hint
                Accessible.name: text
            }
            Item { width: 1; height: 4 }
            Text {
                x: (column.width - width) / 2
                text: "不错过任何一个重要的日子"
                font.pixelSize: 13
                color: Theme.slogan
                Accessible.name: text
            }
            Item { width: 1; height: 20 }

            PlainButton {
                id: logoutButton
                width: column.width
                height: 52
                text: "退出登录"
                onClicked: page.openLogoutDialog()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: logoutButton.down ? Theme.dangerPalePressed : Theme.dangerPale
                    border.width: logoutButton.visualFocus ? 2 : 0
                    border.color: Theme.danger
                }
                Text {
                    anchors.fill: parent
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

    // A line of the card: its icon, then the text, read out after its label.
    component ContactLine: Item {
        id: line
        property string icon
        property string text
        property string label
        width: parent.width
        height: Math.max(18, value.implicitHeight)
        Icon {
            y: (line.height - height) / 2
            name: line.icon
            size: 18
            color: Theme.hint
        }
        Text {
            id: value
            x: 26
            y: (line.height - height) / 2
            width: line.width - 26
            text: line.text
            font.pixelSize: 15
            color: Theme.secondaryText
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: line.label + text
        }
    }
}
