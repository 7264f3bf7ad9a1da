import QtQuick

Item {
    width: 400
    height: 800
    Text {
        anchors.centerIn: parent
        text: "登录您的账号"
        font.pixelSize: 16
        color: "#666666"
    }
}
