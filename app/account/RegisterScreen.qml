import QtQuick
import Mirelune

// Sign-up with a mobile number, an SMS code and a password.
AccountPage {
    id: page
    Accessible.name: "注册"
    subtitle: "创建新账号"
    form: screenState.form
    // Four fields: roomy only where a banner still fits below them without scrolling.
    compact: height < 880

    RegisterScreenState { id: screenState }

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
        hint: "请输入密码"
    }
    PasswordField {
        width: parent.width
        form: page.form
        name: "confirmPassword"
        hint: "请再次输入密码"
        onAccepted: screenState.registerUser()
    }
    TermsOpener {
        width: parent.width
        form: page.form
        screenState: screenState
    }
    // The button stands 8 further from what is above it than the fields stand apart.
    Item {
        width: parent.width
        height: 8 + signUpButton.height
        PrimaryButton {
            id: signUpButton
            y: 8
            width: parent.width
            text: "注 册"
            busy: page.form.loading
            enabled: page.form.canSubmit
            onClicked: screenState.registerUser()
        }
    }

    links: [
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "已有账号？"
            font.pixelSize: 14
            color: Theme.secondaryText
            Accessible.name: text
        },
        LinkButton {
            anchors.verticalCenter: parent.verticalCenter
            text: "立即登录"
            bold: true
            onClicked: screenState.openLogin()
        }
    ]
}
