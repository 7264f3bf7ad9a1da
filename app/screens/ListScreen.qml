import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Mirelune

// The first tab: the filter buttons, then one scrolling list whose first item is the search
// field, and the round add button floating over it.
Page {
    id: page
    background: Rectangle { color: Theme.listBackground }

    ListScreenState { id: screenState }
    Component.onCompleted: screenState.start()

    header: CustomAppBar {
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
                    page.deleteDialog = deleteDialogComponent.createObject(page)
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

    // The filter buttons; the row scrolls sideways.
    Flickable {
        id: chips
        anchors.top: parent.top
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
                AbstractButton {
                    id: chip
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === screenState.selectedFilter
                    text: modelData.label
                    height: 34
                    width: chipText.implicitWidth + 32
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onClicked: screenState.onCategoryChanged(modelData.value)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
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

                    background: Rectangle {
                        radius: 8
                        color: chip.selected ? chip.modelData.color : Theme.white
                        border.width: chip.visualFocus ? 2 : 0
                        border.color: Theme.cardFocus
                    }
                    contentItem: Text {
                        id: chipText
                        text: chip.text
                        font.pixelSize: 14
                        font.weight: chip.selected ? Font.DemiBold : Font.Normal
                        color: chip.selected ? Theme.white : Theme.filterText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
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
        // Cards only in the list state; the other states are one item under the search field.
        model: screenState.bodyState === "cards" ? screenState.events : null
        // Cards leaving the view are kept for the ones coming in: flicking a long list allocates
        // next to nothing.
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}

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
                Icon {
                    id: magnifier
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 20
                    color: Theme.hint
                }
                TextField {
                    id: searchField
                    anchors.left: magnifier.right
                    anchors.leftMargin: 6
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: "搜索事件名"
                    placeholderTextColor: Theme.hint
                    color: Theme.text
                    font.pixelSize: 15
                    background: null
                    selectByMouse: true
                    Accessible.name: placeholderText
                    onTextChanged: screenState.onSearchChanged(text)
                    Keys.onTabPressed: page.focusCard(list.count > 0 ? 0 : list.count, false)
                }
            }
        }

        delegate: EventCard {
            required property var item
            required property int index
            x: 16
            width: ListView.view.width - 32
            cardData: item
            onTapped: screenState.showEventDetail(index)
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
                emptyIcon: "calendar_today"
            }

            Row {
                id: footerRow
                visible: screenState.bodyState === "cards" && screenState.footerText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                y: 15
                spacing: 8
                height: 24
                BusyIndicator {
                    visible: screenState.loadingMore
                    running: visible
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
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

    // The round add button.
    AbstractButton {
        id: addButton
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 56
        height: 56
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: "添加事件"
        onClicked: screenState.addEvent()
        Keys.onBacktabPressed: page.focusCard(list.count - 1, true)
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: Item {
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
        }
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                name: "add"
                size: 30
                color: Theme.white
            }
        }
    }

    // The delete confirmation, made the first time it is asked for: most visits to the tab never
    // need it, and building a dialog with its buttons is a good part of the cost of opening the tab.
    property Dialog deleteDialog: null
    Component {
        id: deleteDialogComponent
        Dialog {
            id: deleteDialog
            objectName: "deleteDialog"
            parent: T.Overlay.overlay
            anchors.centerIn: parent
            width: Math.min(320, page.width - 48)
            modal: true
            title: "删除事件"
            closePolicy: screenState.deleting ? Popup.NoAutoClose : Popup.CloseOnEscape
            // Where the keyboard was before the dialog; it goes back there when the dialog closes.
            property Item returnFocusTo: null
            onClosed: {
                screenState.cancelDelete()
                if (returnFocusTo)
                    returnFocusTo.forceActiveFocus()
                returnFocusTo = null
            }
            padding: 24
            topPadding: 12
            bottomPadding: 4
            onOpened: cancelButton.forceActiveFocus()

            background: Rectangle {
                radius: 14
                color: Theme.white
            }
            header: Text {
                text: deleteDialog.title
                topPadding: 22
                leftPadding: 24
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            contentItem: Text {
                text: "确定要删除这个事件吗？"
                font.pixelSize: 15
                color: Theme.text
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            footer: Row {
                layoutDirection: Qt.RightToLeft
                spacing: 8
                padding: 16
                rightPadding: 20
                Button {
                    id: confirmButton
                    text: "删除"
                    flat: true
                    Accessible.name: text
                    font.pixelSize: 15
                    onClicked: screenState.confirmDelete()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    contentItem: Text {
                        text: confirmButton.text
                        font: confirmButton.font
                        color: Theme.deleteRed
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Button {
                    id: cancelButton
                    text: "取消"
                    flat: true
                    Accessible.name: text
                    font.pixelSize: 15
                    onClicked: screenState.cancelDelete()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    contentItem: Text {
                        text: cancelButton.text
                        font: cancelButton.font
                        color: Theme.dialogCancel
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }
}
