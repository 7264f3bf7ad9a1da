import QtQuick
import QtQuick.Layouts
import Mirelune

// The calendar tab: the bar, the month calendar, and the selected day's events.
FocusScope {
    id: screen
    focus: true

    CalendarScreenState { id: calendarState }
    Component.onCompleted: {
        calendarState.start()
        // A tab shown is ready for the keyboard: arrows move the selected day at once.
        calendar.forceActiveFocus()
    }

    Rectangle { anchors.fill: parent; color: Theme.background }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            // The bar's own height: its implicit one is its tallest control, and the last week row would be cut.
            Layout.preferredHeight: bar.height + calendar.implicitHeight + 12
            color: Theme.white

            // The bar above the calendar.
            RowLayout {
                id: bar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 8
                anchors.rightMargin: 12
                height: 52
                spacing: 2

                PlainButton {
                    id: yearButton
                    text: calendarState.yearText
                    onClicked: yearSheet.active = true, yearSheet.item.open()
                    implicitHeight: 36
                    implicitWidth: yearRow.implicitWidth + 12
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: yearButton.down ? Theme.accentPale : "transparent"
                        border.width: yearButton.visualFocus ? 2 : 0
                        border.color: Theme.accent
                    }
                    Row {
                        id: yearRow
                        anchors.centerIn: parent
                        spacing: 4
                        Icon { name: "calendar_today"; size: 18; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: yearButton.text
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: Theme.title
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.ignored: true
                        }
                    }
                }
                RoundArrow {
                    glyph: "chevron_left"
                    name: "上个月"
                    onClicked: calendarState.previousMonth()
                }
                PlainButton {
                    id: monthButton
                    text: calendarState.monthText
                    onClicked: monthSheet.active = true, monthSheet.item.open()
                    implicitHeight: 30
                    implicitWidth: Math.max(52, monthText.implicitWidth + 24)
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: monthButton.down ? Qt.darker(Theme.accentPale, 1.2) : Theme.accentPale
                        border.width: monthButton.visualFocus ? 2 : 0
                        border.color: Theme.accent
                    }
                    Text {
                        id: monthText
                        anchors.fill: parent
                        text: monthButton.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 15
                        font.bold: true
                        color: Theme.accent
                        Accessible.ignored: true
                    }
                }
                RoundArrow {
                    glyph: "chevron_right"
                    name: "下个月"
                    onClicked: calendarState.nextMonth()
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: "每天重复"
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    Accessible.ignored: true
                }
                // A switch: no label inside, as wide as its track, so the bar leaves room for it.
                PlainButton {
                    id: dailySwitch
                    checked: calendarState.showDailyData
                    text: "每天重复"
                    Accessible.role: Accessible.CheckBox
                    Accessible.checkable: true
                    Accessible.checked: checked
                    onClicked: calendarState.showDailyData = !checked
                    implicitWidth: 38 + 8
                    implicitHeight: 28
                    SwitchTrack {
                        width: 38
                        height: 22
                        x: 4
                        y: (dailySwitch.height - height) / 2
                        checked: dailySwitch.checked
                        border.width: dailySwitch.visualFocus ? 2 : 0
                        border.color: Qt.darker(Theme.accent, 1.5)
                    }
                }
                PlainButton {
                    id: todayButton
                    text: "今天"
                    onClicked: calendarState.goToToday()
                    implicitHeight: 28
                    implicitWidth: todayText.implicitWidth + 20
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: todayButton.down ? Qt.darker(Theme.accent, 1.2) : Theme.accent
                        border.width: todayButton.visualFocus ? 2 : 0
                        border.color: Qt.darker(Theme.accent, 1.6)
                    }
                    Text {
                        id: todayText
                        anchors.fill: parent
                        text: todayButton.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 13
                        font.bold: true
                        color: Theme.white
                        Accessible.ignored: true
                    }
                }
            }

            MonthCalendar {
                id: calendar
                anchors.top: bar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                model: calendarState.calendar
                focus: true
                onMoveRequested: (days) => calendarState.moveSelection(days)
                onMonthRequested: (months) => months < 0 ? calendarState.previousMonth() : calendarState.nextMonth()
                onTodayRequested: calendarState.goToToday()
                onActivated: calendarState.openFirstEvent()
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Text {
                Layout.fillWidth: true
                text: calendarState.heading
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                text: calendarState.countText
                font.pixelSize: 13
                color: Theme.hint
                Accessible.name: text
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: dayList
                objectName: "dayEvents"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                clip: true
                spacing: 10
                bottomMargin: 12
                visible: calendarState.listMode === ""
                model: calendarState.events
                delegate: CalendarEventCard {
                    required property int index
                    required property var model
                    width: dayList.width
                    title: model.title
                    description: model.description
                    reminder: model.event.reminder
                    labelText: model.labelText
                    iconName: model.event.categoryIcon
                    color: model.color
                    lightColor: model.lightColor
                    onClicked: calendarState.openEvent(index)
                }
            }

            // Loading, "这一天没有事件", or the failure notice, whose tap asks again.
            StatusView {
                id: status
                anchors.fill: parent
                mode: calendarState.listMode
                iconSize: mode === "error" ? 28 : 56
                emptyIcon: "event_busy"
                emptyText: calendarState.emptyText
                errorIcon: "refresh"
                errorText: calendarState.noticeText
                activeFocusOnTab: mode === "error"
                Accessible.role: mode === "error" ? Accessible.Button : Accessible.NoRole
                Accessible.name: mode === "error" ? calendarState.noticeText : ""
                Accessible.onPressAction: calendarState.retry()
                Keys.onReturnPressed: calendarState.retry()
                Keys.onEnterPressed: calendarState.retry()
                TapHandler {
                    enabled: status.mode === "error"
                    onTapped: calendarState.retry()
                }
            }
        }
    }

    // The sheets are made when first asked for: the tab is built on every visit.
    Loader {
        id: monthSheet
        active: false
        sourceComponent: MonthPickerSheet {
            labels: calendarState.monthLabels
            currentMonth: calendarState.focusedMonth
            onChosen: (month) => { close(); calendarState.selectMonth(month) }
            onClosed: calendar.forceActiveFocus()
        }
    }

    Loader {
        id: yearSheet
        active: false
        sourceComponent: YearPickerSheet {
            labels: calendarState.yearLabels
            currentIndex: calendarState.yearIndex
            onChosen: (index) => { close(); calendarState.selectYearAt(index) }
            onClosed: calendar.forceActiveFocus()
        }
    }

    component RoundArrow: PlainButton {
        id: arrow
        property string glyph
        property string name
        implicitWidth: 32
        implicitHeight: 32
        text: name
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: arrow.down ? Theme.accentPale : "transparent"
            border.width: arrow.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
        Icon { anchors.fill: parent; name: arrow.glyph; size: 24; color: Theme.text }
    }
}
