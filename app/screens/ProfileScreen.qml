import QtQuick
import Mirelune

PlaceholderScreen {
    screenTitle: "ProfileScreen"
}
