import QtQuick

// The sign-in screen's texts alone, in their sizes, weights and colours: no logo, field, card,
// button or icon. What any sign-in screen showing these texts costs at the least.
Item {
    width: 400
    height: 800
    Column {
        anchors.centerIn: parent
        spacing: 8
        Text { text: "Mirelune"; font.pixelSize: 32; font.bold: true; color: "#333333" }
        Text { text: "登录您的账号"; font.pixelSize: 16; color: "#666666" }
        Text { text: "请输入手机号"; font.pixelSize: 15; color: "#999999" }
        Text { text: "请输入密码"; font.pixelSize: 15; color: "#999999" }
        Row {
            Text { text: "同意 "; font.pixelSize: 14 }
            Text { text: "用户协议"; font.pixelSize: 14; font.underline: true; color: "#2575FC" }
            Text { text: "和"; font.pixelSize: 14 }
            Text { text: "隐私政策"; font.pixelSize: 14; font.underline: true; color: "#2575FC" }
        }
        Text { text: "登 录"; font.pixelSize: 17; color: "#FFFFFF" }
        Row {
            Text { text: "还没有账号？"; font.pixelSize: 14 }
            Text { text: "立即注册"; font.pixelSize: 14; font.bold: true; color: "#2575FC" }
            Text { text: "忘记密码？"; font.pixelSize: 14 }
        }
        // The fields' message line is measured, not drawn.
        FontMetrics { id: messageLine; font.pixelSize: 12 }
        Item { width: 1; height: messageLine.height }
    }
}
