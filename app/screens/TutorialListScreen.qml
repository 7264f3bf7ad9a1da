import QtQuick
import Mirelune

PlaceholderScreen {
    screenTitle: "TutorialListScreen"
}
