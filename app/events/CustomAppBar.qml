import QtQuick
import Mirelune

// The branded header: logo tile, product name with slogan, and the bell button.
Rectangle {
    id: appBar
    signal notificationTap()

    color: Theme.white
    implicitHeight: Math.max(tile.height, titles.implicitHeight, bell.height) + 10 + 16
    z: 1

    // Soft shadow below the band.
    Rectangle {
        anchors.top: parent.bottom
        width: parent.width
        height: 14
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.08) }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }

    Item {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 10
        anchors.bottomMargin: 16

        Item {
            id: tile
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            SoftShadow {
                anchors.fill: parent
                radius: 14
                color: Theme.brandStart
                strength: 0.3
                blur: 10
                offsetY: 3
            }
            // The logo carries the tile's gradient and rounded corners.
            LogoMark {
                anchors.fill: parent
                Accessible.ignored: true
            }
        }

        Column {
            id: titles
            anchors.left: tile.right
            anchors.leftMargin: 14
            anchors.right: bell.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: "Mirelune"
                font.pixelSize: 22
                font.bold: true
                font.letterSpacing: 0.5
                color: Theme.title
                elide: Text.ElideRight
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: "不错过任何一个重要的日子 ✨"
                font.pixelSize: 13
                color: Theme.slogan
                elide: Text.ElideRight
                Accessible.name: text
            }
        }

        PlainButton {
            id: bell
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            text: "消息中心"
            onClicked: appBar.notificationTap()
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(Theme.brandStart.r, Theme.brandStart.g, Theme.brandStart.b, bell.down ? 0.2 : 0.1)
            }
            Icon {
                anchors.centerIn: parent
                size: 24
                name: "notifications_none"
                color: Theme.brandStart
            }
        }
    }
}
