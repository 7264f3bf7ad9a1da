import QtQuick
import Mirelune

// A vertical page that scrolls the control with the keyboard focus into view.
Flickable {
    id: flick
    contentWidth: width
    boundsBehavior: Flickable.StopAtBounds

    ScrollHandle { flickable: flick }

    function reveal(item) {
        if (!item || !flick.contentItem || !flick.visible)
            return
        let p = item
        while (p && p !== flick.contentItem)
            p = p.parent
        if (!p)
            return // not inside this page (a dialog, the header)
        const top = item.mapToItem(flick.contentItem, 0, 0).y - 12
        const bottom = top + item.height + 24
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height), bottom - flick.height)
    }

    Connections {
        target: flick.Window.window
        function onActiveFocusItemChanged() { flick.reveal(flick.Window.activeFocusItem) }
    }
    // Focus often lands on a control while what stands above it is still being laid out (fields
    // just added): once the page has its new height, the focused control is shown again.
    onContentHeightChanged: Qt.callLater(() => {
        if (flick) // not if the page went meanwhile
            flick.reveal(flick.Window.activeFocusItem)
    })
}
