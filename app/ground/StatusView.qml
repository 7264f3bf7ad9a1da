import QtQuick
import Mirelune

// The body of a screen or section that has nothing to list yet: loading, a failure with an
// optional retry, or empty. Each screen supplies its own texts.
Item {
    id: root
    // "loading", "error", "empty", or "" (nothing shown)
    property string mode: ""
    property string loadingText: ""
    // Use the loading figure instead of a plain ring (full-screen first loads).
    property bool figure: false
    property string errorTitle: ""
    property string errorText: ""
    property string errorIcon: "error_outline"
    // No retry button when empty.
    property string retryText: ""
    // A filled, full-width retry button in this colour; transparent keeps the plain button.
    property color retryColor: "transparent"
    property string emptyText: ""
    // A smaller line under the empty text: what to do next.
    property string emptyHint: ""
    property string emptyIcon: "inbox"
    property real iconSize: 64
    // The empty state's icon in this colour on a pale disc of it.
    property color emptyColor: Theme.hint
    property bool emptyBadge: false
    signal retry()

    visible: mode !== ""
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        spacing: 12

        BusyRing {
            visible: root.mode === "loading" && !root.figure
            anchors.horizontalCenter: parent.horizontalCenter
            Accessible.name: root.loadingText !== "" ? root.loadingText : "加载中"
        }
        CustomLoadingAnimation {
            visible: root.mode === "loading" && root.figure
            anchors.horizontalCenter: parent.horizontalCenter
            message: root.loadingText
        }
        Text {
            visible: root.mode === "loading" && !root.figure && root.loadingText !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.loadingText
            color: Theme.secondaryText
            font.pixelSize: 14
        }

        Rectangle {
            visible: root.mode === "error" || root.mode === "empty"
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property bool badge: root.mode === "empty" && root.emptyBadge
            width: badge ? root.iconSize * 2 : root.iconSize
            height: width
            radius: width / 2
            color: badge ? Qt.rgba(root.emptyColor.r, root.emptyColor.g, root.emptyColor.b, 0.1) : "transparent"
            // Nothing drawn while hidden, so a loading view draws no icon; the event list's
            // icons are shipped as masks, any other is drawn by the font.
            Icon {
                anchors.centerIn: parent
                size: root.iconSize
                name: root.mode === "error" ? root.errorIcon : root.mode === "empty" ? root.emptyIcon : ""
                color: root.mode === "error" ? Theme.error : root.emptyColor
            }
        }
        Text {
            visible: root.mode === "error" && root.errorTitle !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.errorTitle
            color: Theme.text
            font.pixelSize: 18
            font.bold: true
            Accessible.name: text
        }
        Text {
            visible: (root.mode === "error" && root.errorText !== "") || (root.mode === "empty" && root.emptyText !== "")
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 8
            elide: Text.ElideRight
            text: root.mode === "error" ? root.errorText : root.emptyText
            color: root.mode === "error" ? Theme.secondaryText : Theme.hint
            font.pixelSize: 15
            Accessible.name: text
        }
        Text {
            visible: root.mode === "empty" && root.emptyHint !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.emptyHint
            color: Theme.hint
            font.pixelSize: 13
            Accessible.name: text
        }
        // The retry button, made when there is a failure to retry: plain, or filled full-width.
        Loader {
            active: root.mode === "error" && root.retryText !== ""
            visible: active
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.retryColor.a > 0 ? parent.width : implicitWidth
            sourceComponent: root.retryColor.a > 0 ? filledRetry : plainRetry
        }
        Component {
            id: plainRetry
            PlainButton {
                id: retryButton
                implicitWidth: Math.max(100, retryLabel.implicitWidth + 16)
                implicitHeight: Math.max(40, retryLabel.implicitHeight + 12)
                text: root.retryText
                onClicked: root.retry()
                Rectangle {
                    anchors.fill: parent
                    color: retryButton.down ? Theme.plainButtonDown : Theme.plainButton
                    border.width: retryButton.visualFocus ? 2 : 0
                    border.color: Theme.plainButtonFocus
                }
                // Centred on whole pixels, so the label's strokes land on them and stay sharp.
                Text {
                    id: retryLabel
                    x: Math.round((parent.width - implicitWidth) / 2)
                    y: Math.round((parent.height - implicitHeight) / 2)
                    text: retryButton.text
                    color: Theme.plainButtonText
                    Accessible.ignored: true
                }
            }
        }
        Component {
            id: filledRetry
            PlainButton {
                id: filledRetryButton
                implicitHeight: 40
                text: root.retryText
                onClicked: root.retry()
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: filledRetryButton.down ? Qt.darker(root.retryColor, 1.15) : root.retryColor
                    border.width: filledRetryButton.visualFocus ? 2 : 0
                    border.color: Theme.title
                }
                Text {
                    anchors.centerIn: parent
                    text: filledRetryButton.text
                    color: Theme.white
                    font.pixelSize: 15
                    Accessible.ignored: true
                }
            }
        }
    }
}
