import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// A tutorial: a plain white bar with the title, the article below.
Page {
    id: page
    property double articleId: 0
    property string articleTitle: ""
    background: Rectangle { color: Theme.background }

    ArticleDetailState {
        id: detail
        articleId: page.articleId
        title: page.articleTitle
    }
    Component.onCompleted: detail.reload()

    Shortcut {
        sequence: "Esc"
        enabled: page.visible
        onActivated: Navigator.pop()
    }

    header: Rectangle {
        implicitHeight: 56
        color: Theme.white
        PlainButton {
            id: back
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            text: "返回"
            onClicked: Navigator.pop()
            // The tool button's pale square, and a ring the keyboard can see.
            Rectangle {
                anchors.fill: parent
                color: back.down ? Theme.scrollHandle : Theme.plainButton
                opacity: back.down ? 1 : 0.5
            }
            Rectangle {
                anchors.fill: parent
                visible: back.visualFocus
                color: "transparent"
                border.width: 2
                border.color: Theme.plainButtonFocus
            }
            Icon { anchors.centerIn: parent; name: "arrow_back"; size: 24; color: Theme.black }
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: detail.title
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.black
            font.pixelSize: 20
            font.weight: Font.Medium
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    ArticleDetailBody {
        anchors.fill: parent
        detail: detail
    }
}
