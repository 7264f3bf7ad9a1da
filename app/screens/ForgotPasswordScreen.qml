import QtQuick
import QtQuick.Layouts
import Mirelune

// Password reset by SMS code; the form sits on the page itself, not on a card.
AccountPage {
    id: page
    Accessible.name: "重置密码"
    subtitle: "重置您的密码"
    form: screenState.form
    card: false

    ForgotPasswordScreenState { id: screenState }

    AccountField {
        Layout.fillWidth: true
        form: page.form
        name: "phone"
        hint: "请输入手机号"
        iconName: "phone_android"
        inputMethodHints: Qt.ImhDialableCharactersOnly
    }
    CodeRow {
        Layout.fillWidth: true
        form: page.form
        sms: screenState.sms
    }
    PasswordField {
        Layout.fillWidth: true
        form: page.form
        name: "password"
        hint: "请输入新密码"
    }
    PasswordField {
        Layout.fillWidth: true
        form: page.form
        name: "confirmPassword"
        hint: "请再次输入新密码"
        onAccepted: screenState.resetPassword()
    }
    PrimaryButton {
        Layout.fillWidth: true
        // With the last field's message line and the spacing, 32 under the fields.
        Layout.topMargin: 4
        text: "重置密码"
        busy: page.form.loading
        ringSize: 20
        enabled: page.form.canSubmit
        onClicked: screenState.resetPassword()
    }
    PrimaryButton {
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: "返回登录"
        outlined: true
        onClicked: screenState.goBack()
    }
}
