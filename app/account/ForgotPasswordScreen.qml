import QtQuick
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
        width: parent.width
        form: page.form
        name: "phone"
        hint: "请输入手机号"
        iconName: "phone_android"
        inputMethodHints: Qt.ImhDialableCharactersOnly
    }
    CodeRow {
        width: parent.width
        form: page.form
        sms: screenState.sms
    }
    PasswordField {
        width: parent.width
        form: page.form
        name: "password"
        hint: "请输入新密码"
    }
    PasswordField {
        width: parent.width
        form: page.form
        name: "confirmPassword"
        hint: "请再次输入新密码"
        onAccepted: screenState.resetPassword()
    }
    // With the last field's message line and the spacing, 32 under the fields.
    Item {
        width: parent.width
        height: 4 + resetButton.height
        PrimaryButton {
            id: resetButton
            y: 4
            width: parent.width
            text: "重置密码"
            busy: page.form.loading
            ringSize: 20
            enabled: page.form.canSubmit
            onClicked: screenState.resetPassword()
        }
    }
    // The button stands 8 further from what is above it than the fields stand apart.
    Item {
        width: parent.width
        height: 8 + backButton.height
        PrimaryButton {
            id: backButton
            y: 8
            width: parent.width
            text: "返回登录"
            outlined: true
            onClicked: screenState.goBack()
        }
    }
}
