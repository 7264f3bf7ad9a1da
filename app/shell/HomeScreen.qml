import QtQuick
import Mirelune

// The signed-in main screen: the selected tab's screen above the navigation bar. A focus scope,
// so the control that had focus has it again when a pushed screen is closed.
FocusScope {
    id: page

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    HomeScreenState { id: home }
    // The selected tab's app bar, under which the message bar opens.
    readonly property Item tabHeader: tab.item && tab.item.header ? tab.item.header : null

    // Only the selected tab's screen exists; changing the source destroys the old one.
    Loader {
        id: tab
        objectName: "tabScreen"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: nav.top
        source: home.screenUrl
    }

    Connections {
        target: home
        function onScreenRenewRequested() {
            tab.active = false
            tab.active = true
        }
    }

    BottomNavBar {
        id: nav
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: home.selectedIndex
        onTap: (index) => home.onItemTapped(index)
    }
}
