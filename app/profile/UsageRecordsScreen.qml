import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// The SMS or phone notification log.
Page {
    id: page
    // "sms" or "voice"
    property string type: "sms"

    background: Rectangle { color: Theme.background }
    Accessible.name: screenState.title
    focus: true
    Keys.onEscapePressed: Navigator.pop()

    UsageRecordsScreenState {
        id: screenState
        type: page.type
    }
    Component.onCompleted: {
        screenState.refresh()
        forceActiveFocus()
    }

    readonly property var records: screenState.records

    header: PageAppBar {
        title: screenState.title
        underline: true
        actionIcon: "refresh"
        actionName: "刷新"
        onBack: Navigator.pop()
        onAction: screenState.refresh()
    }

    StatusView {
        anchors.fill: parent
        mode: page.records.loading ? "loading"
            : screenState.errorText !== "" ? "error"
            : page.records.count === 0 ? "empty" : ""
        errorText: screenState.errorText
        retryText: "重试"
        emptyText: screenState.emptyTitle
        emptyIcon: screenState.modeIcon
        emptyColor: screenState.modeColor
        emptyBadge: true
        iconSize: 48
        onRetry: screenState.refresh()
    }

    ListView {
        id: list
        objectName: "recordList"
        anchors.fill: parent
        visible: !page.records.loading && screenState.errorText === "" && page.records.count > 0
        model: page.records
        spacing: 10
        clip: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        // The keyboard's card is scrolled into view, which also brings the next page.
        onCurrentIndexChanged: if (activeFocus) positionViewAtIndex(currentIndex, ListView.Contain)
        Accessible.role: Accessible.List
        Accessible.name: screenState.totalText
        ScrollHandle { flickable: list }

        // A pull past the top far enough refreshes, once the finger lets go.
        readonly property bool pulledFar: contentY - originY < -72
        onDragEnded: if (pulledFar) screenState.refresh()
        onContentYChanged: screenState.onScroll(contentY - originY, Math.max(0, contentHeight - height))

        header: Item {
            width: list.width
            height: 40
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                text: screenState.totalText
                font.pixelSize: 13
                color: Theme.hint
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.top
                anchors.bottomMargin: 8
                visible: list.contentY - list.originY < -8
                text: list.pulledFar ? "松开刷新" : "下拉刷新"
                font.pixelSize: 13
                color: Theme.hint
            }
        }

        delegate: Item {
            id: row
            required property var item
            required property int index
            width: list.width
            height: card.height
            UsageRecordCard {
                id: card
                x: 16
                width: row.width - 32
                record: row.item
                modeColor: screenState.modeColor
                highlighted: row.ListView.isCurrentItem && list.activeFocus
            }
        }

        footer: Item {
            width: list.width
            height: page.records.hasMore ? 56 : 16
            Row {
                visible: page.records.hasMore
                anchors.centerIn: parent
                spacing: 8
                BusyRing {
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    color: screenState.modeColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "加载中..."
                    font.pixelSize: 13
                    color: Theme.hint
                    Accessible.name: text
                }
            }
        }
    }
}
