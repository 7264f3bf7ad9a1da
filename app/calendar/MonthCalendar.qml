import QtQuick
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

    // The pages beside the one on show get their cells once the first frame is out: the tab is
    // built on every visit, and its first frame needs only the page it shows.
    property bool neighboursReady: false
    Connections {
        target: root.Window.window
        enabled: !root.neighboursReady
        // Emitted on the GUI thread once a frame's items are polished, before it is drawn.
        function onAfterAnimating() { Qt.callLater(() => root.neighboursReady = true) }
    }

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
        // Pages of no width would all be built at once to fill the view; before the owner's first
        // selected day the model stands on its first page, which would be built for nothing.
        model: width > 0 && root.model.selectedJd !== 0 ? root.model : null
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
        // A model set starts the view on its first page.
        onModelChanged: currentIndex = root.model.currentPage

        // A page is its shown days' numbers over one today and one selection circle; one tap
        // handler maps the point to its cell. Cells are plain Texts: a page is built in one frame.
        delegate: Item {
            id: page
            required property int index
            required property var days
            required property int weekCount
            required property int originJd
            required property int firstJd
            required property int lastJd
            readonly property real cellWidth: width / 7
            readonly property real circleSize: Math.min(cellWidth, root.rowHeight) - 8
            width: pages.width
            height: weekCount * root.rowHeight

            function shows(jd) { return jd !== 0 && jd >= firstJd && jd <= lastJd }

            component Circle: Rectangle {
                required property int jd
                readonly property int place: jd - page.originJd
                visible: page.shows(jd)
                x: (place % 7) * page.cellWidth + Math.round((page.cellWidth - width) / 2)
                y: Math.floor(place / 7) * root.rowHeight + Math.round((root.rowHeight - height) / 2)
                width: page.circleSize
                height: width
                radius: width / 2
            }
            Circle {
                jd: root.model.todayJd !== root.model.selectedJd ? root.model.todayJd : 0
                color: Theme.accentPale
            }
            Circle {
                jd: root.model.selectedJd
                color: Theme.accent
                border.width: root.activeFocus ? 2 : 0
                border.color: Qt.darker(Theme.accent, 1.5)
            }

            Repeater {
                // The view lays out from the first page before it moves to the current one:
                // pages it passes on the way get no cells.
                model: page.index === root.model.currentPage
                       || (root.neighboursReady && Math.abs(page.index - root.model.currentPage) <= 1) ? page.days : null
                delegate: Text {
                    id: cell
                    required property var modelData
                    readonly property int jd: modelData.jd
                    readonly property bool selected: jd === root.model.selectedJd
                    readonly property bool today: jd === root.model.todayJd
                    x: modelData.column * page.cellWidth
                    y: modelData.row * root.rowHeight
                    width: page.cellWidth
                    height: root.rowHeight
                    text: modelData.day
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 15
                    font.bold: selected || today
                    color: selected ? Theme.white : today ? Theme.accent : Theme.text

                    Accessible.role: Accessible.Button
                    Accessible.name: root.model.markerRevision >= 0 ? root.model.cellName(jd) : ""
                    Accessible.selected: selected
                    Accessible.onPressAction: root.model.tapDay(jd)

                    Rectangle {
                        visible: root.model.markerRevision >= 0 && root.model.hasMarker(cell.jd)
                        x: Math.round((cell.width - 6) / 2)
                        y: cell.height - 10
                        width: 6
                        height: 6
                        radius: 3
                        color: Theme.calendarMarker
                    }
                }
            }

            TapHandler {
                onTapped: (eventPoint) => {
                    const jd = page.originJd + Math.floor(eventPoint.position.y / root.rowHeight) * 7
                             + Math.floor(eventPoint.position.x / page.cellWidth)
                    if (!page.shows(jd))
                        return
                    root.forceActiveFocus()
                    root.model.tapDay(jd)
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
