import QtQuick
import QtQuick.Layouts
import Mirelune

// The code field with the button that requests a code and counts down before the next.
RowLayout {
    id: row
    property FormState form
    property SmsCodeRequest sms

    spacing: 12

    AccountField {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        form: row.form
        name: "code"
        hint: "请输入验证码"
        iconName: "sms"
        inputMethodHints: Qt.ImhDigitsOnly
    }
    CodeButton {
        Layout.alignment: Qt.AlignTop
        text: row.sms ? row.sms.codeButtonText : ""
        enabled: row.sms ? row.sms.codeButtonEnabled : false
        onClicked: row.sms.sendSmsCode()
    }
}
