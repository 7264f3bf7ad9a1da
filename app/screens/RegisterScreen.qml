import QtQuick
import Mirelune

PlaceholderScreen {
    screenTitle: "RegisterScreen"
}
