import QtQuick
import Mirelune

PlaceholderScreen {
    screenTitle: "LoginScreen"
}
