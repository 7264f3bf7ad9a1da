import QtQuick
import Mirelune

PlaceholderScreen {
    screenTitle: "CalendarScreen"
}
