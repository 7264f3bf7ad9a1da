import QtQuick
import Mirelune

// A white strip with a rounded back tile and the screen's title on one line.
Rectangle {
    id: bar
    property string title
    property color tileColor: Theme.indigo
    property color tileGround: Theme.indigoGround
    signal back()

    implicitHeight: 64
    color: Theme.white

    PlainButton {
        id: backTile
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        text: "返回"
        onClicked: bar.back()
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: bar.tileGround
            border.width: backTile.visualFocus ? 2 : 0
            border.color: bar.tileColor
        }
        Icon {
            anchors.centerIn: parent
            name: "arrow_back"
            size: 22
            color: bar.tileColor
        }
    }
    Text {
        anchors.left: backTile.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.title
        font.pixelSize: 18
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
