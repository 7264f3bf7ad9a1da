import QtQuick
import Mirelune

// The home screen's tab bar: four items, the highlighted one blue.
Rectangle {
    id: bar
    property int currentIndex: 0
    signal tap(int index)

    readonly property var items: [
        { icon: "home", label: "首页" },
        { icon: "school", label: "教程" },
        { icon: "calendar_today", label: "日历" },
        { icon: "person", label: "我的" }
    ]

    color: Theme.white
    implicitHeight: 8 + 28 + 2 + 17 + 8
    Accessible.role: Accessible.PageTabList

    // Faint shadow above the strip.
    Rectangle {
        anchors.bottom: parent.top
        width: parent.width
        height: 8
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.05) }
        }
    }

    Item {
        anchors.fill: parent
        Repeater {
            model: bar.items
            delegate: PlainButton {
                id: item
                required property int index
                required property var modelData
                readonly property bool isSelected: index === bar.currentIndex
                readonly property color tint: isSelected ? Theme.accent : Theme.hint

                x: index * width
                width: bar.width / bar.items.length
                height: bar.height
                text: modelData.label
                checked: isSelected
                Accessible.role: Accessible.PageTab
                Accessible.checked: isSelected
                onClicked: bar.tap(index)

                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    // Drawn from shipped pixels: the home screen's first frame loads no icon font.
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 28
                        name: item.modelData.icon
                        color: item.tint
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: item.text
                        font.pixelSize: 12
                        color: item.tint
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
