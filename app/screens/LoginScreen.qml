import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// Sign-in: number and password, the agreement, and the ways to sign up or reset.
Page {
    id: page
    background: Rectangle { color: Theme.page }
    Accessible.name: "登录"

    LoginScreenState { id: screenState }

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
                subtitle: "登录您的账号"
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
                        onAccepted: screenState.login()
                    }
                    AgreementRow {
                        Layout.fillWidth: true
                        checked: screenState.agreedToTerms
                        onToggled: (checked) => screenState.agreedToTerms = checked
                        onLinkActivated: (title) => screenState.showTermsDialog(title)
                    }
                    PrimaryButton {
                        Layout.fillWidth: true
                        text: "登 录"
                        busy: screenState.loading
                        enabled: screenState.canSubmit
                        onClicked: screenState.login()
                    }
                }
            }

            Item { Layout.preferredHeight: 24 }

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "还没有账号？"
                    font.pixelSize: 14
                    color: Theme.secondaryText
                    Accessible.name: text
                }
                LinkButton {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "立即注册"
                    bold: true
                    onClicked: screenState.openRegister()
                }
                LinkButton {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "忘记密码？"
                    color: Theme.hint
                    onClicked: screenState.openForgotPassword()
                }
            }
        }
    }
}
