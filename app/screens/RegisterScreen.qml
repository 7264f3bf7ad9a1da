import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// Sign-up with a mobile number, an SMS code and a password.
Page {
    id: page
    background: Rectangle { color: Theme.page }
    Accessible.name: "注册"

    RegisterScreenState { id: screenState }

    Connections {
        target: screenState
        function onTermsDialogRequested(title, url) {
            // Loaded on first use: the dialog and its types are not needed for the first frame.
            if (!page.termsDialog)
                page.termsDialog = Qt.createComponent("../widgets/TermsDialog.qml")
            page.termsDialog.createObject(page, { title: title, url: url }).open()
        }
    }
    property Component termsDialog: null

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
            spacing: 0

            AccountHeader {
                Layout.alignment: Qt.AlignHCenter
                subtitle: "创建新账号"
            }

            Item { Layout.preferredHeight: 32 }

            Item {
                Layout.fillWidth: true
                implicitHeight: form.implicitHeight + 48
                SoftShadow {
                    anchors.fill: parent
                    radius: 16
                    strength: 0.05
                    blur: 16
                    offsetY: 4
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: Theme.white
                }
                ColumnLayout {
                    id: form
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 16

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
                        hint: "请输入密码"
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
                        hint: "请再次输入密码"
                        iconName: "lock_outline"
                        password: true
                        obscured: screenState.obscureConfirmPassword
                        text: screenState.confirmPassword
                        errorText: screenState.confirmPasswordError
                        onEdited: (text) => screenState.confirmPassword = text
                        onToggleObscure: screenState.toggleObscureConfirmPassword()
                        onAccepted: screenState.registerUser()
                    }
                    AgreementRow {
                        Layout.fillWidth: true
                        checked: screenState.agreedToTerms
                        onToggled: (checked) => screenState.agreedToTerms = checked
                        onLinkActivated: (title) => screenState.showTermsDialog(title)
                    }
                    PrimaryButton {
                        Layout.fillWidth: true
                        text: "注 册"
                        busy: screenState.loading
                        enabled: screenState.canSubmit
                        onClicked: screenState.registerUser()
                    }
                }
            }

            Item { Layout.preferredHeight: 24 }

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "已有账号？"
                    font.pixelSize: 14
                    color: Theme.secondaryText
                    Accessible.name: text
                }
                LinkButton {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "立即登录"
                    bold: true
                    onClicked: screenState.openLogin()
                }
            }
        }
    }
}
