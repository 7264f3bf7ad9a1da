import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// The body of the three article lists: status, cards of the category, the further-page row.
Page {
    id: page
    // 1 about texts, 2 tutorials, 3 news.
    property alias category: listState.category
    readonly property alias listState: listState
    background: Rectangle { color: Theme.background }
    Accessible.name: listState.screenName

    ArticleListState { id: listState }
    Component.onCompleted: listState.reload()

    Shortcut {
        sequence: "Esc"
        enabled: listState.title !== "" && page.visible
        onActivated: Navigator.pop()
    }

    header: TileTopBar {
        visible: listState.title !== ""
        height: visible ? implicitHeight : 0
        title: listState.title
        tileColor: listState.backTileColor
        tileGround: listState.backTileGround
        onBack: Navigator.pop()
    }

    StatusView {
        anchors.fill: parent
        mode: listState.mode
        figure: true
        loadingText: listState.loadingText
        errorTitle: "加载失败"
        errorText: listState.errorText
        errorIcon: "error_outline"
        retryText: "重新加载"
        emptyText: listState.emptyText
        emptyIcon: listState.emptyIcon
        onRetry: listState.reload()
    }

    ListView {
        id: list
        objectName: "articleList"
        anchors.fill: parent
        visible: listState.mode === ""
        model: listState.articles
        spacing: 12
        topMargin: 16
        bottomMargin: 16
        leftMargin: 16
        rightMargin: 16
        focus: true
        keyNavigationEnabled: true
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollHandle { flickable: list }
        onContentYChanged: listState.onScroll(contentY + topMargin, contentHeight + topMargin + bottomMargin, height)
        onContentHeightChanged: listState.onScroll(contentY + topMargin, contentHeight + topMargin + bottomMargin, height)

        delegate: ArticleCard {
            width: list.width - list.leftMargin - list.rightMargin
            title: model.title
            desc: model.desc
            openable: model.openable
            accessibleName: model.accessibleName
            tileIcon: listState.tileIcon
            tileIconColor: listState.tileIconColor
            tileColor: listState.tileColor
            tileGradientEnd: listState.tileGradientEnd
            focus: ListView.isCurrentItem
            onOpen: {
                list.currentIndex = index
                listState.open(index)
            }
        }

        footer: Item {
            width: list.width - list.leftMargin - list.rightMargin
            height: listState.loadingMore ? more.implicitHeight + 24 : 0
            CustomLoadingAnimation {
                id: more
                visible: listState.loadingMore
                anchors.centerIn: parent
                size: 40
                message: "加载更多..."
            }
        }
    }
}
