import QtQuick
import Mirelune

PlaceholderScreen {
    screenTitle: "ListScreen"
    header: CustomAppBar {}
}
