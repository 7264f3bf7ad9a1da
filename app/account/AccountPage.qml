import QtQuick
import Mirelune

// The page of an account form: logo and title, the form (on a white card or on the page), the
// banner of the form's failures after it, and the links underneath. Centred while the banner is
// hidden; the banner then opens below the form, so nothing above it moves.
FocusScope {
    id: page
    property string subtitle
    property FormState form
    // The form sits on a shadowed card (sign-in, sign-up) or on the page itself (reset).
    property bool card: true
    // The form's fields and buttons, top to bottom.
    default property alias content: fields.data
    // What stands under the form: the links to the other account screens.
    property alias links: linkRow.data

    // Read out as a page, not a stop of its own: the keyboard stops on its controls.
    Accessible.role: Accessible.PageTab
    Accessible.focusable: false

    Rectangle {
        anchors.fill: parent
        color: Theme.page
    }
    // A short window keeps the form and the links under it in view by closing up the gaps. A
    // longer form sets its own height, to have room for the banner without scrolling.
    property bool compact: height < 720

    FocusFlickable {
        id: flick
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 64)

        Column {
            id: column
            // Where the page stands without the banner; the banner only adds below it.
            readonly property real restingHeight: implicitHeight - cardItem.bannerSpace
            width: Math.min(flick.width - 48, 440)
            // On whole pixels: the logo's pixels are drawn one to one only there (at a half pixel
            // the software renderer smooths them, blurred, through the thread pool).
            x: Math.round((flick.width - width) / 2)
            y: Math.round(Math.max(page.compact ? 16 : 32, (flick.height - restingHeight) / 2))
            spacing: 0

            AccountHeader {
                anchors.horizontalCenter: parent.horizontalCenter
                subtitle: page.subtitle
                compact: page.compact
            }

            Item { width: 1; height: page.compact ? 20 : 32 }

            Item {
                id: cardItem
                readonly property real margin: page.card ? 24 : 0
                readonly property real bannerSpace: banner.item ? banner.height + 16 : 0
                width: parent.width
                height: fields.implicitHeight + bannerSpace + 2 * margin
                SoftShadow {
                    visible: page.card
                    anchors.fill: parent
                    radius: 16
                    backdrop: Theme.page
                    strength: 0.05
                    blur: 16
                    offsetY: 4
                }
                Rectangle {
                    visible: page.card
                    anchors.fill: parent
                    radius: 16
                    color: Theme.white
                }
                // Ahead of the fields in the item tree (a screen reader meets the alert first), though
                // drawn under them.
                Loader {
                    id: banner
                    x: cardItem.margin
                    y: fields.y + fields.height + 16
                    width: parent.width - 2 * cardItem.margin
                    // Made when there is a failure to show.
                    active: page.form ? page.form.errorMessage !== "" : false
                    sourceComponent: ErrorBanner {
                        text: page.form.errorMessage
                    }
                    // Scrolled into view when it opens below the window's edge.
                    onHeightChanged: if (item && height > 0) flick.reveal(banner)
                }
                // The screen's fields and buttons, each as wide as the form.
                Column {
                    id: fields
                    x: cardItem.margin
                    y: cardItem.margin
                    width: parent.width - 2 * cardItem.margin
                    spacing: 8
                }
            }

            Item { width: 1; height: 24; visible: linkRow.children.length > 0 }

            Row {
                id: linkRow
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
            }
        }
    }
}
