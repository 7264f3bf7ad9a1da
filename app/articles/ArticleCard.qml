import QtQuick
import Mirelune

// One article summary: the category's tile, the title, the description when there is one, an arrow.
PlainButton {
    id: card
    property string title
    property string desc
    property bool openable: true
    property string accessibleName: title
    property string tileIcon
    property color tileIconColor
    property color tileColor
    property color tileGradientEnd: tileColor
    signal open()

    implicitWidth: 100
    implicitHeight: Math.max(48, texts.implicitHeight) + 32
    text: accessibleName
    onClicked: if (openable) card.open()

    SoftShadow {
        anchors.fill: parent
        radius: 12
        strength: 0.05
        blur: 8
        offsetY: 2
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: card.down && card.openable ? Theme.pressedCard : Theme.white
        border.width: card.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    Item {
        anchors.fill: parent
        anchors.margins: 16
        Rectangle {
            id: tile
            width: 48
            height: 48
            radius: 12
            anchors.verticalCenter: parent.verticalCenter
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: card.tileColor }
                GradientStop { position: 1; color: card.tileGradientEnd }
            }
            Icon {
                anchors.centerIn: parent
                name: card.tileIcon
                size: 26
                color: card.tileIconColor
            }
        }
        Column {
            id: texts
            anchors.left: tile.right
            anchors.leftMargin: 16
            anchors.right: arrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                width: parent.width
                text: card.title
                color: Theme.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                visible: card.desc !== ""
                text: card.desc
                color: Theme.secondaryText
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        Icon {
            id: arrow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 22
            color: card.openable ? Theme.hint : Theme.divider
        }
    }
}
