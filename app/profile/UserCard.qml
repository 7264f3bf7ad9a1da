import QtQuick
import QtQuick.Layouts
import Mirelune

// One account of the user list: avatar letter, name, e-mail and phone when known, creation date.
Item {
    id: card
    // A UserCardInfo.
    property var user

    implicitHeight: content.implicitHeight + 32
    Accessible.role: Accessible.ListItem
    Accessible.name: user.username !== "" ? user.username : "未命名用户"
    Accessible.description: [user.email, user.phone, user.createdText].filter(function(s) { return s !== "" }).join("，")

    SoftShadow {
        anchors.fill: parent
        radius: 12
        strength: 0.06
        blur: 6
        offsetY: 2
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.white
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignTop
                radius: 24
                color: Theme.primary
                Text {
                    anchors.centerIn: parent
                    text: card.user.avatarLetter
                    color: Theme.white
                    font.pixelSize: 20
                    font.bold: true
                    Accessible.ignored: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: card.user.username
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.title
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                Text {
                    Layout.fillWidth: true
                    visible: card.user.email !== ""
                    text: card.user.email
                    font.pixelSize: 14
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                Text {
                    Layout.fillWidth: true
                    visible: card.user.phone !== ""
                    text: card.user.phone
                    font.pixelSize: 14
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
            // Editing users is not offered yet: the button is shown disabled and says so.
            PlainButton {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                enabled: false
                activeFocusOnTab: false
                text: "编辑（暂不可用）"
                Icon {
                    anchors.centerIn: parent
                    name: "edit"
                    size: 20
                    color: Theme.disabledText
                }
            }
        }

        Text {
            Layout.fillWidth: true
            visible: card.user.createdText !== ""
            text: card.user.createdText
            font.pixelSize: 12
            color: Theme.hint
            Accessible.ignored: true
        }
    }
}
