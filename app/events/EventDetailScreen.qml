import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// One event in full: the main card, the counters, reminders, custom entries and the delivery
// records. Every row copies its text when tapped (or on Enter); Esc goes back.
Page {
    id: page
    // The Event to show, handed in by the screen that opens this one.
    property var event

    background: Rectangle { color: Theme.listBackground }
    focus: true
    Keys.onEscapePressed: screenState.back()

    EventDetailScreenState { id: screenState }
    Component.onCompleted: {
        if (page.event !== undefined && page.event !== null)
            screenState.event = page.event
        screenState.start()
    }

    // Keeps the item the keyboard moved to in view.
    function reveal(item) {
        var top = item.mapToItem(flick.contentItem, 0, 0).y - 8
        var bottom = top + item.height + 16
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(bottom - flick.height, Math.max(0, flick.contentHeight - flick.height))
    }

    // A tappable row: an optional icon, the text, and a copy icon at the right.
    component CopyRow: PlainButton {
        id: row
        property string iconName
        property color iconColor: Theme.hint
        property string copyText: text
        property int pixelSize: 15
        property bool strong: false
        property int maximumLineCount: 0
        width: parent ? parent.width : 0
        implicitHeight: Math.max(rowText.implicitHeight, 24) + 12
        onClicked: screenState.copyToClipboard(copyText)
        onActiveFocusChanged: if (activeFocus) page.reveal(this)
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: row.down ? Theme.repeatPillBackground : "transparent"
            border.width: row.visualFocus ? 2 : 0
            border.color: Theme.cardFocus
        }
        Item {
            anchors.fill: parent
            Icon {
                id: rowIcon
                visible: row.iconName !== ""
                y: 6
                name: row.iconName
                size: 20
                color: row.iconColor
            }
            Text {
                id: rowText
                anchors.left: rowIcon.visible ? rowIcon.right : parent.left
                anchors.leftMargin: rowIcon.visible ? 10 : 0
                anchors.right: copyIcon.left
                anchors.rightMargin: 8
                y: 6
                text: row.text
                font.pixelSize: row.pixelSize
                font.weight: row.strong ? Font.DemiBold : Font.Normal
                color: row.strong ? Theme.title : Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: row.maximumLineCount > 0 ? row.maximumLineCount : 1000
                elide: Text.ElideRight
            }
            Icon {
                id: copyIcon
                anchors.right: parent.right
                y: 8
                name: "content_copy"
                size: 16
                color: Theme.divider
            }
        }
    }

    // A label column 80 wide, then the value; copies the value.
    component InfoItem: PlainButton {
        id: info
        property string label
        property string value
        property string copyText: value
        width: parent ? parent.width : 0
        implicitHeight: Math.max(valueText.implicitHeight, labelText.implicitHeight) + 14
        Accessible.name: label + value
        onClicked: screenState.copyToClipboard(copyText)
        onActiveFocusChanged: if (activeFocus) page.reveal(this)
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: info.down ? Theme.repeatPillBackground : "transparent"
            border.width: info.visualFocus ? 2 : 0
            border.color: Theme.cardFocus
        }
        Item {
            anchors.fill: parent
            Text {
                id: labelText
                y: 7
                // A longer label ("蛋糕店电话：") keeps to one line while it can.
                width: Math.max(80, Math.min(implicitWidth, info.width * 0.4))
                text: info.label
                font.pixelSize: 14
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Text {
                id: valueText
                x: labelText.width + 4
                y: 7
                width: parent.width - x - 24
                text: info.value
                font.pixelSize: 14
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Icon {
                anchors.right: parent.right
                y: 8
                name: "content_copy"
                size: 16
                color: Theme.divider
            }
        }
    }

    // A white card headed by its title.
    component InfoCard: Rectangle {
        id: cardBox
        property string title
        default property alias content: cardColumn.data
        width: parent ? parent.width : 0
        height: cardColumn.implicitHeight + 32
        radius: 14
        color: Theme.card
        border.width: 1
        border.color: Theme.cardBorder
        Column {
            id: cardColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 4
            Text {
                visible: cardBox.title !== ""
                text: cardBox.title
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.title
                bottomPadding: 6
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    header: Rectangle {
        color: Theme.white
        implicitHeight: 56
        PlainButton {
            id: backButton
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            text: "返回"
            onClicked: screenState.back()
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: backButton.down ? Theme.roundButtonBackground : "transparent"
                border.width: backButton.visualFocus ? 2 : 0
                border.color: Theme.cardFocus
            }
            Item {
                anchors.fill: parent
                Icon {
                    anchors.centerIn: parent
                    name: "arrow_back"
                    size: 24
                    color: Theme.title
                }
            }
        }
        Text {
            anchors.centerIn: parent
            text: "事件详情"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.title
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.cardBorder
        }
    }

    Flickable {
        id: flick
        objectName: "detailFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollHandle { flickable: flick }

        Column {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 14

            InfoCard {
                CopyRow {
                    text: screenState.title
                    pixelSize: 20
                    strong: true
                }
                CopyRow {
                    iconName: "calendar_today"
                    text: screenState.dateLine
                }
                CopyRow {
                    iconName: "repeat"
                    text: screenState.repeatText
                }
                CopyRow {
                    visible: screenState.ageLine !== ""
                    iconName: "cake"
                    text: screenState.ageLine
                }
                CopyRow {
                    visible: screenState.description !== ""
                    iconName: "description"
                    text: screenState.description
                }
                CopyRow {
                    visible: screenState.nextReminderLine !== ""
                    iconName: "event_available"
                    iconColor: Theme.detailPurple
                    text: screenState.nextReminderLine
                    maximumLineCount: 2
                }
                CopyRow {
                    visible: screenState.createdLine !== ""
                    iconName: "add"
                    text: screenState.createdLine
                    pixelSize: 13
                }
                CopyRow {
                    visible: screenState.updatedLine !== ""
                    iconName: "edit"
                    text: screenState.updatedLine
                    pixelSize: 13
                }
            }

            InfoCard {
                title: "计时信息"
                Repeater {
                    model: screenState.counterRows
                    InfoItem {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                        copyText: modelData.copyText
                    }
                }
            }

            InfoCard {
                visible: screenState.reminderRows.length > 0
                title: "提醒配置"
                Repeater {
                    model: screenState.reminderRows
                    InfoItem {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                        copyText: modelData.copyText
                    }
                }
            }

            InfoCard {
                visible: screenState.customRows.length > 0
                title: "自定义信息"
                Repeater {
                    model: screenState.customRows
                    InfoItem {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                        copyText: modelData.copyText
                    }
                }
            }

            // The delivery records.
            InfoCard {
                Item {
                    width: parent.width
                    height: 40
                    Text {
                        id: recordsTitle
                        anchors.verticalCenter: parent.verticalCenter
                        text: "事件通知记录"
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        color: Theme.title
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Rectangle {
                        visible: screenState.recordCountText !== ""
                        anchors.left: recordsTitle.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: countText.implicitWidth + 14
                        height: 22
                        radius: 11
                        color: Theme.detailPurpleLight
                        Text {
                            id: countText
                            anchors.centerIn: parent
                            text: screenState.recordCountText
                            font.pixelSize: 12
                            color: Theme.detailPurple
                            Accessible.name: text
                        }
                    }
                    PlainButton {
                        id: refreshButton
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: 34
                        width: refreshRow.implicitWidth + 16
                        text: "刷新"
                        onClicked: screenState.loadRecords()
                        onActiveFocusChanged: if (activeFocus) page.reveal(this)
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: refreshButton.down ? Theme.detailPurpleLight : "transparent"
                            border.width: refreshButton.visualFocus ? 2 : 0
                            border.color: Theme.cardFocus
                        }
                        Item {
                            anchors.fill: parent
                            Row {
                                id: refreshRow
                                anchors.centerIn: parent
                                spacing: 4
                                Icon {
                                    name: "refresh"
                                    size: 18
                                    color: Theme.detailPurple
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: refreshButton.text
                                    font.pixelSize: 14
                                    color: Theme.detailPurple
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                }

                // Loading, failed and empty.
                Rectangle {
                    visible: !screenState.records.done || screenState.recordRows.length === 0
                    width: parent.width
                    height: recordStatus.implicitHeight
                    radius: 10
                    color: screenState.records.failed ? Theme.recordErrorBox : "transparent"
                    StatusView {
                        id: recordStatus
                        anchors.fill: parent
                        iconSize: 40
                        mode: screenState.records.failed ? "error"
                            : screenState.records.done ? "empty" : "loading"
                        errorText: "加载提醒记录失败"
                        retryText: "重新加载"
                        retryColor: Theme.detailPurple
                        emptyText: "暂无提醒记录\n触发提醒后会在此显示发送历史"
                        emptyIcon: "inbox"
                        onRetry: screenState.loadRecords()
                    }
                }

                Column {
                    visible: screenState.records.done && screenState.recordRows.length > 0
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: screenState.recordRows
                        Rectangle {
                            id: recordBox
                            required property var modelData
                            width: parent.width
                            height: recordColumn.implicitHeight + 24
                            radius: 10
                            color: Theme.recordBox
                            Rectangle {
                                id: tile
                                x: 12
                                y: 12
                                width: 36
                                height: 36
                                radius: 8
                                color: recordBox.modelData.typeBackground
                                Icon {
                                    anchors.centerIn: parent
                                    name: recordBox.modelData.typeIcon
                                    size: 20
                                    color: recordBox.modelData.typeColor
                                }
                            }
                            Column {
                                id: recordColumn
                                x: tile.x + tile.width + 10
                                y: 12
                                width: parent.width - x - 12
                                spacing: 4
                                Item {
                                    width: parent.width
                                    height: Math.max(headline.implicitHeight, 20)
                                    Text {
                                        id: headline
                                        anchors.left: parent.left
                                        anchors.right: statusChip.left
                                        anchors.rightMargin: 6
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: recordBox.modelData.headline
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        color: Theme.title
                                        elide: Text.ElideRight
                                        Accessible.name: text
                                    }
                                    Rectangle {
                                        id: statusChip
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: statusText.implicitWidth + 12
                                        height: 20
                                        radius: 10
                                        color: recordBox.modelData.statusBackground
                                        Text {
                                            id: statusText
                                            anchors.centerIn: parent
                                            text: recordBox.modelData.statusText
                                            font.pixelSize: 11
                                            color: recordBox.modelData.statusColor
                                            Accessible.name: text
                                        }
                                    }
                                }
                                Text {
                                    visible: recordBox.modelData.hasDetail
                                    width: parent.width
                                    text: recordBox.modelData.detailText
                                    font.pixelSize: 12
                                    color: Theme.secondaryText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    Accessible.name: text
                                }
                                Row {
                                    spacing: 8
                                    Text {
                                        text: recordBox.modelData.footText
                                        font.pixelSize: 11
                                        color: Theme.hint
                                    }
                                    Text {
                                        visible: text !== ""
                                        text: recordBox.modelData.orderText
                                        font.pixelSize: 11
                                        color: Theme.hint
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
