import QtQuick
import Mirelune

// The bar of a pushed screen: back arrow, centred title and an optional action at the right.
Rectangle {
    id: bar
    property string title
    property color foreground: Theme.title
    // A thin line under a white bar; coloured bars go without.
    property bool underline: false
    property string actionIcon: ""
    property string actionName: ""
    signal back()
    signal action()

    implicitHeight: 56
    color: Theme.white
    z: 1

    PlainButton {
        id: backButton
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        text: "返回"
        onClicked: bar.back()
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Qt.rgba(bar.foreground.r, bar.foreground.g, bar.foreground.b,
                           backButton.down ? 0.16 : backButton.visualFocus ? 0.1 : 0)
        }
        Icon {
            anchors.centerIn: parent
            name: "arrow_back"
            size: 24
            color: bar.foreground
        }
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 2 * 56
        horizontalAlignment: Text.AlignHCenter
        text: bar.title
        color: bar.foreground
        font.pixelSize: 18
        font.bold: true
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    PlainButton {
        id: actionButton
        visible: bar.actionIcon !== ""
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        text: bar.actionName
        onClicked: bar.action()
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Qt.rgba(bar.foreground.r, bar.foreground.g, bar.foreground.b,
                           actionButton.down ? 0.16 : actionButton.visualFocus ? 0.1 : 0)
        }
        Icon {
            anchors.centerIn: parent
            name: bar.actionIcon
            size: 24
            color: bar.foreground
        }
    }

    Rectangle {
        visible: bar.underline
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }
}
