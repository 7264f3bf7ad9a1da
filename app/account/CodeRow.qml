import QtQuick
import Mirelune

// The code field with the button that requests a code and counts down before the next.
Item {
    id: row
    property FormState form
    property SmsCodeRequest sms

    implicitHeight: Math.max(field.implicitHeight, button.implicitHeight)

    AccountField {
        id: field
        anchors.left: parent.left
        anchors.right: button.left
        anchors.rightMargin: 12
        form: row.form
        name: "code"
        hint: "请输入验证码"
        iconName: "sms"
        inputMethodHints: Qt.ImhDigitsOnly
    }
    CodeButton {
        id: button
        anchors.right: parent.right
        text: row.sms ? row.sms.codeButtonText : ""
        enabled: row.sms ? row.sms.codeButtonEnabled : false
        onClicked: row.sms.sendSmsCode()
    }
}
