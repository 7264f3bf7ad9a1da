import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// A Sunday-first month calendar over a MonthCalendarModel: the weekday row, then pages of week
// rows. A sideways swipe turns the page, a vertical one changes how many weeks show (up: fewer).
// The owner answers the model's dayTapped and pageChanged and the key signals below.
FocusScope {
    id: root
    required property MonthCalendarModel model
    property real rowHeight: 44
    property real weekdayHeight: 28

    // Keyboard: arrows move the selection by days, Page Up/Down by months, Home to today, Enter opens.
    signal moveRequested(int days)
    signal monthRequested(int months)
    signal todayRequested()
    signal activated()

    activeFocusOnTab: true
    implicitHeight: weekdayHeight + pages.height
    Accessible.role: Accessible.Table
    Accessible.name: "月历"

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Left: root.moveRequested(-1); break
        case Qt.Key_Right: root.moveRequested(1); break
        case Qt.Key_Up: root.moveRequested(-7); break
        case Qt.Key_Down: root.moveRequested(7); break
        case Qt.Key_PageUp: root.monthRequested(-1); break
        case Qt.Key_PageDown: root.monthRequested(1); break
        case Qt.Key_Home: root.todayRequested(); break
        case Qt.Key_Return:
        case Qt.Key_Enter: root.activated(); break
        default: return
        }
        event.accepted = true
    }

    Row {
        id: weekdays
        width: parent.width
        height: root.weekdayHeight
        Repeater {
            model: root.model.weekdayLabels
            Text {
                required property string modelData
                width: weekdays.width / 7
                height: weekdays.height
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.secondaryText
                Accessible.ignored: true
            }
        }
    }

    ListView {
        id: pages
        objectName: "calendarPages"
        anchors.top: weekdays.bottom
        width: parent.width
        height: root.model.currentRowCount * root.rowHeight
        clip: true
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        flickDeceleration: 4000
        cacheBuffer: 0
        reuseItems: true
        // Pages of no width would all be built at once to fill the view.
        model: width > 0 ? root.model : null
        currentIndex: root.model.currentPage
        Behavior on height { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        // A settled swipe tells the model; the model moving (bar, keys, format) moves the view.
        onMovementEnded: root.model.showPage(currentIndex)
        Connections {
            target: root.model
            function onCurrentPageChanged() {
                if (pages.currentIndex !== root.model.currentPage)
                    pages.currentIndex = root.model.currentPage
            }
            function onModelReset() { pages.currentIndex = root.model.currentPage }
        }

        delegate: Column {
            id: page
            required property var weeks
            width: pages.width
            Repeater {
                model: page.weeks
                Row {
                    id: week
                    required property var modelData
                    Repeater {
                        model: week.modelData
                        delegate: Item {
                            id: cell
                            required property var modelData
                            readonly property int jd: modelData.jd
                            readonly property bool selected: jd !== 0 && jd === root.model.selectedJd
                            readonly property bool today: jd !== 0 && jd === root.model.todayJd
                            readonly property bool marked: jd !== 0 && root.model.markerRevision >= 0
                                                           && root.model.hasMarker(jd)
                            width: pages.width / 7
                            height: root.rowHeight

                            Accessible.role: Accessible.Button
                            Accessible.name: jd !== 0 && root.model.markerRevision >= 0 ? root.model.cellName(jd) : ""
                            Accessible.ignored: jd === 0
                            Accessible.selected: selected
                            Accessible.onPressAction: root.model.tapDay(jd)

                            Rectangle {
                                anchors.centerIn: parent
                                width: Math.min(parent.width, parent.height) - 8
                                height: width
                                radius: width / 2
                                visible: cell.selected || cell.today
                                color: cell.selected ? Theme.accent : Theme.accentPale
                                border.width: cell.selected && root.activeFocus ? 2 : 0
                                border.color: Qt.darker(Theme.accent, 1.5)
                            }
                            Text {
                                anchors.centerIn: parent
                                text: cell.jd !== 0 ? cell.modelData.day : ""
                                font.pixelSize: 15
                                font.bold: cell.selected || cell.today
                                color: cell.selected ? Theme.white : cell.today ? Theme.accent : Theme.text
                                Accessible.ignored: true
                            }
                            Rectangle {
                                visible: cell.marked
                                width: 6
                                height: 6
                                radius: 3
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 4
                                color: Theme.calendarMarker
                            }
                            TapHandler {
                                enabled: cell.jd !== 0
                                onTapped: {
                                    root.forceActiveFocus()
                                    root.model.tapDay(cell.jd)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The vertical swipe; the list keeps the sideways one.
    DragHandler {
        id: formatSwipe
        target: null
        xAxis.enabled: false
        onActiveChanged: {
            if (active)
                return
            if (translation.y < -24)
                root.model.swipeFormat(true)
            else if (translation.y > 24)
                root.model.swipeFormat(false)
        }
    }
}
