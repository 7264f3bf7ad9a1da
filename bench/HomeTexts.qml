import QtQuick

// The home screen's first-frame texts alone (app bar, category chips, search hint, navigation
// labels), in their sizes, weights and colours: no icon, shadow, field or list.
Item {
    width: 400
    height: 800
    Column {
        anchors.centerIn: parent
        spacing: 8
        Text { text: "Mirelune"; font.pixelSize: 22; font.bold: true; font.letterSpacing: 0.5; color: "#1A1A2E" }
        Text { text: "不错过任何一个重要的日子 ✨"; font.pixelSize: 13; color: "#888888" }
        Row {
            spacing: 8
            Text { text: "全部"; font.pixelSize: 14 }
            Text { text: "重要日子"; font.pixelSize: 14; font.weight: Font.DemiBold }
            Text { text: "工作事业"; font.pixelSize: 14 }
            Text { text: "生活琐务"; font.pixelSize: 14 }
            Text { text: "健康管理"; font.pixelSize: 14 }
        }
        Text { text: "搜索事件名"; font.pixelSize: 15; color: "#999999" }
        Row {
            spacing: 8
            Text { text: "首页"; font.pixelSize: 12 }
            Text { text: "教程"; font.pixelSize: 12 }
            Text { text: "日历"; font.pixelSize: 12 }
            Text { text: "我的"; font.pixelSize: 12 }
        }
    }
}
