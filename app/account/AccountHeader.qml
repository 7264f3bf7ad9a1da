import QtQuick
import Mirelune

// Logo, product name and the screen's line, above the account forms.
Column {
    id: header
    property string subtitle
    // Closer lines for a short window.
    property bool compact: false
    spacing: compact ? 8 : 12

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 100
        height: 100
        SoftShadow {
            anchors.fill: parent
            radius: 25
            strength: 0.12
            blur: 16
            offsetY: 4
            // The account pages are plain white under the header.
            backdrop: Theme.page
        }
        LogoMark {
            anchors.fill: parent
            Accessible.role: Accessible.Graphic
            Accessible.name: "Mirelune"
        }
    }
    Item { width: 1; height: header.compact ? 4 : 12 }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Mirelune"
        font.pixelSize: 32
        font.bold: true
        color: Theme.text
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: header.subtitle
        font.pixelSize: 16
        color: Theme.secondaryText
        Accessible.name: text
    }
}
