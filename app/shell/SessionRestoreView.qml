import QtQuick
import Mirelune

// The stored session is being read; the desktop may be asking to unlock its keyring first.
// A file of its own, so a start without a stored session never loads its types.
Rectangle {
    color: Theme.background
    Column {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 24
        CustomLoadingAnimation {
            anchors.horizontalCenter: parent.horizontalCenter
            message: AuthService.storeSlow ? "正在等待系统密钥环…" : ""
        }
        PrimaryButton {
            visible: AuthService.storeSlow
            width: parent.width
            text: "改为重新登录"
            onClicked: AuthService.abandonRestore()
            Component.onCompleted: forceActiveFocus()
        }
    }
}
