import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// The branded header: logo tile, product name with slogan, and the bell button.
Rectangle {
    id: appBar
    signal notificationTap()

    color: Theme.white
    implicitHeight: row.implicitHeight + 10 + 16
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

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 10
        anchors.bottomMargin: 16
        spacing: 0

        Item {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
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

        Item { Layout.preferredWidth: 14 }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: "Mirelune"
                font.pixelSize: 22
                font.bold: true
                font.letterSpacing: 0.5
                color: Theme.title
                elide: Text.ElideRight
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: "不错过任何一个重要的日子 ✨"
                font.pixelSize: 13
                color: Theme.slogan
                elide: Text.ElideRight
                Accessible.name: text
            }
        }

        AbstractButton {
            id: bell
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Accessible.name: "消息中心"
            Accessible.role: Accessible.Button
            onClicked: appBar.notificationTap()
            background: Rectangle {
                radius: 12
                color: Qt.rgba(Theme.brandStart.r, Theme.brandStart.g, Theme.brandStart.b, bell.down ? 0.2 : 0.1)
            }
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: "notifications_none"
                    size: 24
                    color: Theme.brandStart
                }
            }
        }
    }
}
