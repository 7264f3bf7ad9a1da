import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// The root: the navigator's stack and the message bar.
Rectangle {
    id: root
    color: Theme.background

    StackView {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
    }

    // The stored session is being read; the desktop may be asking to unlock its keyring first.
    Loader {
        anchors.fill: parent
        active: AuthService.restoring
        sourceComponent: Rectangle {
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
                    Keys.onReturnPressed: AuthService.abandonRestore()
                    Keys.onEnterPressed: AuthService.abandonRestore()
                    Component.onCompleted: forceActiveFocus()
                }
            }
        }
    }

    MessageBar {
        id: messageBar
        objectName: "messageBar"
    }

    Connections {
        target: Navigator
        function onOperationRequested(op, urls, properties) {
            if (op === "reset") {
                stack.clear(StackView.Immediate)
                // Only the top screen is built now; the ones beneath wait until uncovered.
                var items = []
                for (var i = 0; i < urls.length; ++i)
                    items.push(urls[i])
                stack.push(items, StackView.Immediate)
            } else if (op === "push") {
                stack.push(urls[0], properties, StackView.Immediate)
            } else if (op === "replace") {
                stack.replace(urls[0], properties, StackView.Immediate)
            } else if (op === "pop") {
                // Immediate, so a reset that follows never meets a screen still animating out.
                stack.pop(StackView.Immediate)
            }
        }
    }

    // The session only says it ended; showing the login screen is the root's business.
    Connections {
        target: AuthService
        function onLoggedOut() {
            Navigator.pushNamedAndRemoveUntil("/login")
        }
    }

    Connections {
        target: Messages
        function onShown(text, colour, durationMs, floating, icon) {
            messageBar.show(text, colour, durationMs, floating, icon)
        }
    }
}
