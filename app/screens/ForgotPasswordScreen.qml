import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// Password reset by SMS code; the form sits on the page itself, not on a card.
Page {
    id: page
    background: Rectangle { color: Theme.page }
    Accessible.name: "重置密码"

    ForgotPasswordScreenState { id: screenState }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 48, 440)
            x: (flick.width - width) / 2
            y: Math.max(32, (flick.height - implicitHeight) / 2)
            spacing: 16

            AccountHeader {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 16
                subtitle: "重置您的密码"
            }
            ErrorBanner {
                Layout.fillWidth: true
                text: screenState.errorMessage
            }
            FormField {
                Layout.fillWidth: true
                hint: "请输入手机号"
                iconName: "phone_android"
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: screenState.phone
                errorText: screenState.phoneError
                onEdited: (text) => screenState.phone = text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                FormField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    hint: "请输入验证码"
                    iconName: "sms"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: screenState.code
                    errorText: screenState.codeError
                    onEdited: (text) => screenState.code = text
                }
                CodeButton {
                    Layout.alignment: Qt.AlignTop
                    text: screenState.codeButtonText
                    enabled: screenState.codeButtonEnabled
                    onClicked: screenState.sendSmsCode()
                }
            }
            FormField {
                Layout.fillWidth: true
                hint: "请输入新密码"
                iconName: "lock_outline"
                password: true
                obscured: screenState.obscurePassword
                text: screenState.password
                errorText: screenState.passwordError
                onEdited: (text) => screenState.password = text
                onToggleObscure: screenState.toggleObscurePassword()
            }
            FormField {
                Layout.fillWidth: true
                hint: "请再次输入新密码"
                iconName: "lock_outline"
                password: true
                obscured: screenState.obscureConfirmPassword
                text: screenState.confirmPassword
                errorText: screenState.confirmPasswordError
                onEdited: (text) => screenState.confirmPassword = text
                onToggleObscure: screenState.toggleObscureConfirmPassword()
                onAccepted: screenState.resetPassword()
            }
            PrimaryButton {
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: "重置密码"
                busy: screenState.loading
                ringSize: 20
                enabled: screenState.canSubmit
                onClicked: screenState.resetPassword()
            }
            PrimaryButton {
                Layout.fillWidth: true
                text: "返回登录"
                outlined: true
                onClicked: screenState.goBack()
            }
        }
    }
}
