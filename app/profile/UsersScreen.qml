import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// Every account the backend lists (administrators only).
Page {
    id: page
    background: Rectangle { color: Theme.background }
    Accessible.name: "用户管理"
    focus: true
    Keys.onEscapePressed: Navigator.pop()

    UsersScreenState { id: screenState }
    Component.onCompleted: {
        screenState.load()
        forceActiveFocus()
    }

    readonly property var users: screenState.users

    header: PageAppBar {
        title: "用户管理"
        color: Theme.primary
        foreground: Theme.white
        onBack: Navigator.pop()
    }

    StatusView {
        anchors.fill: parent
        mode: page.users.loading ? "loading"
            : screenState.errorText !== "" ? "error"
            : page.users.count === 0 ? "empty" : ""
        errorText: screenState.errorText
        retryText: "重试"
        emptyText: "暂无用户"
        emptyIcon: "people_outline"
        onRetry: screenState.load()
    }

    ListView {
        id: list
        anchors.fill: parent
        visible: !page.users.loading && screenState.errorText === "" && page.users.count > 0
        model: page.users
        spacing: 8
        topMargin: 8
        bottomMargin: 88
        clip: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: "用户列表"
        ScrollHandle { flickable: list }
        delegate: Item {
            id: row
            required property var item
            width: list.width
            height: card.height
            UserCard {
                id: card
                x: 16
                width: row.width - 32
                user: row.item
            }
        }
    }

    // Adding users is not offered yet: the button is shown disabled and says so.
    PlainButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        enabled: false
        activeFocusOnTab: false
        text: "添加用户（暂不可用）"
        Rectangle {
            anchors.fill: parent
            radius: 28
            color: Theme.primary
            opacity: 0.45
        }
        Icon {
            anchors.centerIn: parent
            name: "add"
            size: 28
            color: Theme.white
        }
    }
}
