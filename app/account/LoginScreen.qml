import QtQuick
import Mirelune

// Sign-in: number and password, the agreement, and the ways to sign up or reset.
AccountPage {
    id: page
    Accessible.name: "登录"
    subtitle: "登录您的账号"
    form: screenState.form

    LoginScreenState { id: screenState }

    AccountField {
        width: parent.width
        form: page.form
        name: "phone"
        hint: "请输入手机号"
        iconName: "phone_android"
        inputMethodHints: Qt.ImhDialableCharactersOnly
        // Typing at start goes into the first field.
        input.focus: true
    }
    PasswordField {
        width: parent.width
        form: page.form
        name: "password"
        hint: "请输入密码"
        onAccepted: screenState.login()
    }
    TermsOpener {
        width: parent.width
        form: page.form
        screenState: screenState
    }
    // The button stands 8 further from what is above it than the fields stand apart.
    Item {
        width: parent.width
        height: 8 + signInButton.height
        PrimaryButton {
            id: signInButton
            y: 8
            width: parent.width
            text: "登 录"
            busy: page.form.loading
            enabled: page.form.canSubmit
            onClicked: screenState.login()
        }
    }

    links: [
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "还没有账号？"
            font.pixelSize: 14
            color: Theme.secondaryText
            Accessible.name: text
        },
        LinkButton {
            anchors.verticalCenter: parent.verticalCenter
            text: "立即注册"
            bold: true
            onClicked: screenState.openRegister()
        },
        LinkButton {
            anchors.verticalCenter: parent.verticalCenter
            text: "忘记密码？"
            color: Theme.hint
            onClicked: screenState.openForgotPassword()
        }
    ]
}
