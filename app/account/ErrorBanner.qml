import QtQuick
import Mirelune

// The red banner above a form; hidden while its text is empty.
Rectangle {
    id: banner
    property string text

    visible: text !== ""
    implicitHeight: visible ? content.implicitHeight + 24 : 0
    radius: 8
    color: Theme.errorBannerBackground
    border.color: Theme.errorBannerBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Row {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        Icon {
            id: glyph
            name: "error_outline"
            size: 20
            color: Theme.errorText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - glyph.width - content.spacing
            text: banner.text
            color: Theme.errorText
            font.pixelSize: 14
            wrapMode: Text.Wrap
            // However long a failure's text, the banner stays a banner.
            maximumLineCount: 4
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
