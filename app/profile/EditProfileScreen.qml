import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// Profile editing with account deletion, or the password change: one screen, two forms.
Page {
    id: page
    property bool showProfileSection: true
    property bool showPasswordSection: true

    background: Rectangle { color: Theme.sectionGround }
    Accessible.name: screenState.title
    focus: true
    Keys.onEscapePressed: Navigator.pop()
    Component.onCompleted: forceActiveFocus()

    EditProfileScreenState {
        id: screenState
        showProfileSection: page.showProfileSection
        showPasswordSection: page.showPasswordSection
    }

    property Component confirmDialog: null
    function dialog(properties) {
        if (!confirmDialog)
            confirmDialog = Qt.createComponent("../widgets/ConfirmDialog.qml")
        return confirmDialog.createObject(page, properties)
    }

    Connections {
        target: screenState
        function onDeleteWarningRequested() {
            var d = page.dialog({
                title: "注销账号", titleIcon: "warning_amber", confirmText: "确认注销",
                message: "注销后将永久删除您的账号及全部数据，包括：\n\n• 账号信息（手机号、邮箱）\n• 所有生日/事件提醒\n• 短信与电话通知记录\n• 反馈记录\n\n此操作无法撤销，请谨慎操作。" })
            d.confirmed.connect(function() { screenState.answerDeleteWarning(true) })
            d.cancelled.connect(function() { screenState.answerDeleteWarning(false) })
            d.open()
        }
        function onDeleteConfirmationRequested() {
            var d = page.dialog({ title: "请输入“注销”以继续", confirmText: "永久删除" })
            var field = deleteWordField.createObject(d.extraContent)
            field.accepted.connect(d.confirm)
            d.confirmed.connect(function() { screenState.answerDeleteConfirmation(true, field.text) })
            d.cancelled.connect(function() { screenState.answerDeleteConfirmation(false, "") })
            d.open()
        }
    }

    Component {
        id: deleteWordField
        TextField {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            placeholderText: "请输入：注销"
            placeholderTextColor: Theme.hint
            leftPadding: 12
            rightPadding: 12
            color: Theme.text
            font.pixelSize: 15
            selectByMouse: true
            activeFocusOnTab: true
            Accessible.name: placeholderText
            background: Rectangle {
                radius: 8
                color: Theme.white
                border.width: parent.activeFocus ? 2 : 1
                border.color: parent.activeFocus ? Theme.danger : Theme.fieldBorder
            }
        }
    }

    header: PageAppBar {
        title: screenState.title
        color: Theme.profileBar
        foreground: Theme.white
        onBack: Navigator.pop()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollHandle { flickable: flick }

        ColumnLayout {
            id: column
            x: 16
            y: 20
            width: flick.width - 32
            spacing: 20

            SectionCard {
                visible: screenState.showProfileSection
                iconName: "person_outline"
                title: "基本资料"

                FieldLabel { text: "用户名" }
                FormField {
                    Layout.fillWidth: true
                    hint: "请输入用户名"
                    iconName: "person_outline"
                    text: screenState.username
                    errorText: screenState.usernameError
                    onEdited: (text) => screenState.username = text
                    onAccepted: screenState.saveProfile()
                }
                FieldLabel { text: "邮箱" }
                FormField {
                    Layout.fillWidth: true
                    hint: "请输入邮箱"
                    iconName: "mail_outline"
                    inputMethodHints: Qt.ImhEmailCharactersOnly
                    text: screenState.email
                    errorText: screenState.emailError
                    onEdited: (text) => screenState.email = text
                    onAccepted: screenState.saveProfile()
                }
                PrimaryButton {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: 48
                    text: "保存资料"
                    fill: Theme.profileBar
                    busy: screenState.busy
                    enabled: !screenState.busy
                    onClicked: screenState.saveProfile()
                }
            }

            SectionCard {
                visible: screenState.showPasswordSection
                iconName: "lock_outline"
                title: "修改密码"

                FieldLabel { text: "原密码" }
                FormField {
                    Layout.fillWidth: true
                    hint: "请输入原密码"
                    iconName: "lock_outline"
                    password: true
                    obscured: screenState.obscureOld
                    text: screenState.oldPassword
                    onEdited: (text) => screenState.oldPassword = text
                    onToggleObscure: screenState.obscureOld = !screenState.obscureOld
                }
                FieldLabel { text: "新密码" }
                FormField {
                    Layout.fillWidth: true
                    hint: "至少8位，含字母和数字"
                    iconName: "lock_outline"
                    password: true
                    obscured: screenState.obscureNew
                    text: screenState.newPassword
                    onEdited: (text) => screenState.newPassword = text
                    onToggleObscure: screenState.obscureNew = !screenState.obscureNew
                }
                FieldLabel { text: "确认新密码" }
                FormField {
                    Layout.fillWidth: true
                    hint: "请再次输入新密码"
                    iconName: "lock_outline"
                    password: true
                    obscured: screenState.obscureConfirm
                    text: screenState.confirmPassword
                    onEdited: (text) => screenState.confirmPassword = text
                    onToggleObscure: screenState.obscureConfirm = !screenState.obscureConfirm
                    onAccepted: screenState.changePassword()
                }
                PrimaryButton {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: 48
                    text: "修改密码"
                    fill: Theme.danger
                    busy: screenState.busy
                    enabled: !screenState.busy
                    onClicked: screenState.changePassword()
                }
            }

            // Account deletion, only with the profile form.
            Rectangle {
                visible: screenState.showProfileSection
                Layout.fillWidth: true
                implicitHeight: danger.implicitHeight + 40
                radius: 16
                color: Theme.white
                border.width: 1
                border.color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.4)
                ColumnLayout {
                    id: danger
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 12
                    RowLayout {
                        spacing: 8
                        Icon { name: "delete_outline"; size: 22; color: Theme.danger }
                        Text {
                            text: "注销账号"
                            font.pixelSize: 17
                            font.bold: true
                            color: Theme.danger
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "注销后账号及全部数据将被永久删除且无法恢复。"
                        font.pixelSize: 14
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    PrimaryButton {
                        Layout.fillWidth: true
                        implicitHeight: 48
                        text: "永久注销账号"
                        iconName: "logout"
                        outlined: true
                        fill: Theme.danger
                        enabled: !screenState.busy
                        opacity: enabled ? 1 : 0.5
                        onClicked: screenState.requestDeleteAccount()
                    }
                }
            }
        }
    }

    component FieldLabel: Text {
        Layout.fillWidth: true
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.text
        Accessible.ignored: true
    }

    component SectionCard: Rectangle {
        id: section
        property string iconName
        property string title
        default property alias content: body.data
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 40
        radius: 16
        color: Theme.white
        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 20
            spacing: 10
            RowLayout {
                Layout.bottomMargin: 6
                spacing: 8
                Icon { name: section.iconName; size: 22; color: Theme.profileBar }
                Text {
                    text: section.title
                    font.pixelSize: 17
                    font.bold: true
                    color: Theme.title
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
        }
    }
}
