import QtQuick
import Mirelune

// The first tab: the app bar, the filter buttons, then one scrolling list whose first item is the
// search field, and the round add button floating over it. Plain Qt Quick: a start on this tab
// loads no controls library (the delete confirmation, made when first asked for, does).
FocusScope {
    id: page
    // The app bar, under which the message bar opens.
    readonly property Item header: appBar

    Rectangle {
        anchors.fill: parent
        color: Theme.listBackground
    }

    ListScreenState { id: screenState }
    Component.onCompleted: screenState.start()

    CustomAppBar {
        id: appBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        onNotificationTap: screenState.openNews()
    }

    Connections {
        target: screenState
        function onSearchUnfocusRequested() {
            var field = list.headerItem ? list.headerItem.field : null
            if (field && field.activeFocus)
                list.forceActiveFocus()
        }
        function onDeleteStateChanged() {
            if (screenState.deleteDialogOpen && !(page.deleteDialog && page.deleteDialog.opened)) {
                if (!page.deleteDialog)
                    page.deleteDialog = Qt.createComponent("DeleteEventDialog.qml").createObject(page, { screenState: screenState })
                page.deleteDialog.returnFocusTo = page.Window.activeFocusItem
                page.deleteDialog.open()
            }
            else if (!screenState.deleteDialogOpen && page.deleteDialog && page.deleteDialog.opened)
                page.deleteDialog.close()
        }
    }

    // Keyboard focus along the list, which builds its cards lazily: index -1 is the search field,
    // past the last card the add button.
    function focusCard(index, last) {
        if (index < 0) {
            list.positionViewAtBeginning()
            list.headerItem.field.forceActiveFocus(Qt.BacktabFocusReason)
            return
        }
        if (index >= list.count) {
            addButton.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        list.positionViewAtIndex(index, ListView.Contain)
        var card = list.itemAtIndex(index)
        if (!card)
            return
        if (last)
            card.focusLastButton()
        else
            card.forceActiveFocus(Qt.TabFocusReason)
    }

    Shortcut {
        sequences: [StandardKey.Find]
        onActivated: page.focusCard(-1, false)
    }

    // The delete confirmation, made the first time it is asked for.
    property QtObject deleteDialog: null

    // The filter buttons; the row scrolls sideways.
    Flickable {
        id: chips
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        contentWidth: chipRow.width + 32
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // One shadow, under the selected button: the others cast none.
        SoftShadow {
            readonly property Item chip: chipButtons.count > 0 ? chipButtons.itemAt(screenState.selectedFilter) : null
            visible: chip !== null
            x: chipRow.x + (chip ? chip.x : 0)
            y: chipRow.y + (chip ? chip.y : 0)
            width: chip ? chip.width : 0
            height: chip ? chip.height : 0
            radius: 8
            color: chip ? chip.modelData.color : "transparent"
            strength: 0.25
            blur: 6
            offsetY: 2
        }

        Row {
            id: chipRow
            x: 16
            y: 12
            spacing: 10
            Repeater {
                id: chipButtons
                model: screenState.filters
                PlainButton {
                    id: chip
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === screenState.selectedFilter
                    text: modelData.label
                    height: 34
                    width: chipText.implicitWidth + 32
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onClicked: screenState.onCategoryChanged(modelData.value)
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            return
                        var left = x + chipRow.x - 16
                        var right = x + chipRow.x + width + 16
                        if (left < chips.contentX)
                            chips.contentX = Math.max(0, left)
                        else if (right > chips.contentX + chips.width)
                            chips.contentX = right - chips.width
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: chip.selected ? chip.modelData.color : Theme.white
                        border.width: chip.visualFocus ? 2 : 0
                        border.color: Theme.cardFocus
                    }
                    Text {
                        id: chipText
                        anchors.fill: parent
                        text: chip.text
                        font.pixelSize: 14
                        font.weight: chip.selected ? Font.DemiBold : Font.Normal
                        color: chip.selected ? Theme.white : Theme.filterText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        Accessible.ignored: true
                    }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "eventList"
        anchors.top: chips.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 15
        bottomMargin: 60
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: false
        // One model for the screen's life: it has no rows outside the list state, and signals
        // every reset, insertion and removal, so each card shows and acts on its own row.
        model: screenState.events
        // No current card: one would take the keyboard focus from the search field whenever
        // results arrive.
        currentIndex: -1
        // Cards leaving the view are kept for the ones coming in: flicking a long list allocates
        // next to nothing.
        reuseItems: true

        onContentYChanged: screenState.onScroll(contentY - originY, contentHeight + bottomMargin - height)

        header: Item {
            property alias field: searchField
            width: list.width
            height: 64
            Rectangle {
                x: 16
                y: 4
                width: parent.width - 32
                height: 44
                radius: height / 2
                color: Theme.searchBackground
                // Drawn from shipped pixels, as the tab's other icons: its first frame loads no
                // icon font.
                Icon {
                    id: magnifier
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    size: 20
                    name: "search"
                    color: Theme.hint
                }
                TextInput {
                    id: searchField
                    anchors.left: magnifier.right
                    anchors.leftMargin: 6
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 6
                    leftPadding: 10
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    color: Theme.text
                    selectionColor: Theme.selection
                    selectedTextColor: Theme.selectedText
                    font.pixelSize: 15
                    selectByMouse: true
                    activeFocusOnTab: true
                    Accessible.name: "搜索事件名"
                    onTextChanged: screenState.onSearchChanged(text)
                    Keys.onTabPressed: page.focusCard(list.count > 0 ? 0 : list.count, false)

                    Text {
                        x: searchField.leftPadding
                        y: searchField.topPadding
                        width: searchField.width - searchField.leftPadding - searchField.rightPadding
                        height: searchField.height - searchField.topPadding - searchField.bottomPadding
                        visible: searchField.length === 0 && searchField.preeditText === ""
                        text: "搜索事件名"
                        color: Theme.hint
                        font: searchField.font
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
            }
        }

        delegate: EventCard {
            required property var item
            required property int index
            x: 16
            width: ListView.view.width - 32
            // A card whose row went (deleted, or the list reloaded) may linger unseen until the
            // view lets it go: nobody, a screen reader included, may meet it there.
            opacity: index >= 0 ? 1 : 0
            Accessible.ignored: index < 0
            cardData: item
            onTapped: screenState.showEventDetail(item.id)
            onEditRequested: screenState.editEvent(item.id)
            onDeleteRequested: screenState.deleteEvent(item.id)
            onTabOut: (forward) => page.focusCard(forward ? index + 1 : index - 1, !forward)
            onActiveFocusChanged: {
                if (activeFocus)
                    ListView.view.positionViewAtIndex(index, ListView.Contain)
            }
        }

        footer: Item {
            width: list.width
            height: screenState.bodyState === "cards" ? footerRow.height + 30 : status.implicitHeight + 80

            StatusView {
                id: status
                anchors.top: parent.top
                anchors.topMargin: 40
                width: parent.width
                height: implicitHeight
                mode: screenState.bodyState === "cards" ? "" : screenState.bodyState
                errorText: "加载失败，请重试"
                emptyText: "暂无相关事件"
                emptyHint: "点击右下角的 + 添加事件"
                emptyIcon: "calendar_today"
            }

            Row {
                id: footerRow
                visible: screenState.bodyState === "cards" && screenState.footerText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                y: 15
                spacing: 8
                height: 24
                Loader {
                    active: screenState.loadingMore
                    visible: active
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: BusyRing { Accessible.ignored: true }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: screenState.footerText
                    font.pixelSize: 14
                    color: Theme.hint
                    Accessible.name: text
                }
            }
        }
    }

    ScrollHandle { flickable: list }

    // The round add button.
    PlainButton {
        id: addButton
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 56
        height: 56
        text: "添加事件"
        onClicked: screenState.addEvent()
        Keys.onBacktabPressed: page.focusCard(list.count - 1, true)
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        SoftShadow {
            anchors.fill: parent
            radius: width / 2
            color: Theme.addButton
            strength: 0.3
            blur: 10
            offsetY: 3
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: addButton.down ? Qt.darker(Theme.addButton, 1.1) : Theme.addButton
            border.width: addButton.visualFocus ? 3 : 0
            border.color: Theme.white
        }
        Icon {
            anchors.centerIn: parent
            size: 30
            name: "add"
            color: Theme.white
        }
    }
}
