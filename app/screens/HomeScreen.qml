import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// The signed-in main screen: the selected tab's screen above the navigation bar.
Page {
    id: page
    background: Rectangle { color: Theme.background }

    HomeScreenState { id: home }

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
