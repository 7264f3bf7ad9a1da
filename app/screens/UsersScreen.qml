import QtQuick
import Mirelune

PlaceholderScreen {
    screenTitle: "UsersScreen"
}
