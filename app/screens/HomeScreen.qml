import QtQuick
import Mirelune

PlaceholderScreen {
    screenTitle: "HomeScreen"
}
