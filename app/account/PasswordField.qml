import QtQuick
import Mirelune

// A password field of an account form: dots until its eye button ("显示密码" / "隐藏密码") shows the text.
AccountField {
    id: field
    iconName: "lock_outline"
    password: true
    onToggleObscure: obscured = !obscured
}
