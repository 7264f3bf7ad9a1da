import QtQuick
import QtQuick.Layouts
import Mirelune

// Sign-up with a mobile number, an SMS code and a password.
AccountPage {
    id: page
    Accessible.name: "注册"
    subtitle: "创建新账号"
    form: screenState.form

    RegisterScreenState { id: screenState }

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
        hint: "请输入密码"
    }
    PasswordField {
        Layout.fillWidth: true
        form: page.form
        name: "confirmPassword"
        hint: "请再次输入密码"
        onAccepted: screenState.registerUser()
    }
    TermsOpener {
        Layout.fillWidth: true
        form: page.form
        screenState: screenState
    }
    PrimaryButton {
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: "注 册"
        busy: page.form.loading
        enabled: page.form.canSubmit
        onClicked: screenState.registerUser()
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
