pragma Singleton
import QtQuick

// Colours and sizes shared by every view.
QtObject {
    readonly property color primary: "#E84C3D"
    readonly property var primarySwatch: ({
        50: "#FCE8E6", 100: "#F8D1CE", 200: "#F1A39C", 300: "#EA7569", 400: "#E84C3D",
        500: "#E84C3D", 600: "#E84C3D", 700: "#D13A2C", 800: "#B93325", 900: "#A22B1E"
    })
    readonly property color background: "#F5F7FA"
    readonly property color accent: "#2575FC"
    readonly property color brandStart: "#667EEA"
    readonly property color brandEnd: "#764BA2"
    readonly property color title: "#1A1A2E"
    readonly property color text: "#333333"
    readonly property color secondaryText: "#666666"
    readonly property color hint: "#999999"
    readonly property color divider: "#E0E0E0"
    readonly property color error: "#F44336"
    readonly property color success: "#4CAF50"
    readonly property color white: "#FFFFFF"
    readonly property color page: "#FFFFFF"
    readonly property color errorText: "#C62828"
    readonly property color errorBannerBackground: "#FFEBEE"
    readonly property color errorBannerBorder: "#FFCDD2"
    readonly property color fieldBackground: "#F8F9FA"
    readonly property color fieldBorder: "#E0E0E0"
    readonly property color disabledFill: "#E0E0E0"
    readonly property color disabledText: "#9E9E9E"
    readonly property color countdownText: "#757575"
    readonly property color paleDisc: "#F5F5F5"
    readonly property color slogan: "#888888"
    // Event list, card and detail
    readonly property color listBackground: "#F5F7FA"
    readonly property color card: "#FFFFFF"
    readonly property color cardBorder: "#EEF0F4"
    readonly property color cardFocus: "#2575FC"
    readonly property color completed: "#27AE60"
    readonly property color completedBackground: "#2027AE60"
    readonly property color repeatPillText: "#5A7BEF"
    readonly property color repeatPillBackground: "#F0F3F8"
    readonly property color deleteRed: "#E84C3D"
    readonly property color editGrey: "#8A8F99"
    readonly property color roundButtonBackground: "#F3F4F6"
    readonly property color searchBackground: "#E9ECEF"
    readonly property color filterText: "#5286F0"
    readonly property color filterSelected: "#5286F0"
    readonly property color addButton: "#2575FC"
    readonly property color detailPurple: "#7C4DFF"
    readonly property color detailPurpleLight: "#1F7C4DFF"
    readonly property color recordBox: "#F7F8FA"
    readonly property color recordErrorBox: "#FFF1F0"
    readonly property color dialogCancel: "#888888"
    readonly property string fontFamily: "PingFang SC"
    readonly property string iconFont: "Material Icons"
    readonly property int themeAnimationMs: 200
}
