import QtQuick
import Mirelune

// One event as a card. Every text comes ready from EventCardData; the card only reports taps.
// Keyboard: Enter opens, Delete asks to delete, Tab moves on to the edit and delete buttons.
Item {
    id: card
    // An EventCardData value.
    property var cardData
    signal tapped()
    signal editRequested()
    signal deleteRequested()
    // Tab past the delete button (forward) or Shift+Tab before the card: the list moves the focus on.
    signal tabOut(bool forward)

    // For Shift+Tab arriving from the next card.
    function focusLastButton() {
        deleteButton.forceActiveFocus(Qt.BacktabFocusReason)
    }

    implicitHeight: body.implicitHeight + 32
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: cardData.accessibleName
    Accessible.onPressAction: card.tapped()

    Keys.onReturnPressed: card.tapped()
    Keys.onEnterPressed: card.tapped()
    Keys.onDeletePressed: card.deleteRequested()
    Keys.onTabPressed: editButton.forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: card.tabOut(false)

    // The card: white with rounded corners, its left edge a 5-pixel bar in the category colour
    // (the coloured card shows through on the left; the white face is squared off there).
    SoftShadow {
        anchors.fill: parent
        radius: 12
        strength: 0.05
        blur: 8
        offsetY: 2
        // The list is plain under its cards.
        backdrop: Theme.listBackground
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 12
        color: card.cardData.color
        Rectangle {
            x: 5
            width: parent.width - 5
            height: parent.height
            radius: 12
            color: Theme.card
        }
        Rectangle {
            x: 5
            width: 12
            height: parent.height
            color: Theme.card
        }
        // The face between the rounded ends, square and opaque: the software renderer then paints
        // only the ends of the shadow and the shapes beneath, not the whole card eight times over.
        Rectangle {
            x: 5
            y: 12
            width: parent.width - 5
            height: parent.height - 24
            color: Theme.card
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            visible: card.activeFocus
            border.width: 2
            border.color: Theme.cardFocus
        }
    }

    TapHandler {
        onTapped: {
            card.forceActiveFocus()
            card.tapped()
        }
    }

    Column {
        id: body
        x: 21
        y: 16
        width: card.width - 37
        spacing: 10

        // Title with the completed badge after it.
        Item {
            width: parent.width
            height: Math.max(title.height, badge.visible ? badge.height : 0)
            Text {
                id: title
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                text: card.cardData.title
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.title
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Rectangle {
                id: badge
                visible: card.cardData.completed
                x: title.width + 8
                y: 2
                width: badgeText.implicitWidth + 12
                height: badgeText.implicitHeight + 4
                radius: 4
                color: Theme.completedBackground
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: "已完成"
                    font.pixelSize: 11
                    color: Theme.completed
                }
            }
        }

        // Date and repeat rule.
        Item {
            width: parent.width
            height: 22
            Icon {
                id: dateIcon
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                name: "calendar_today"
                color: Theme.hint
            }
            Text {
                anchors.left: dateIcon.right
                anchors.leftMargin: 6
                anchors.right: repeatPill.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: card.cardData.dateText
                font.pixelSize: 14
                color: Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                id: repeatPill
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: repeatText.implicitWidth + 14
                height: 22
                radius: 11
                color: Theme.repeatPillBackground
                Text {
                    id: repeatText
                    anchors.centerIn: parent
                    text: card.cardData.repeatText
                    font.pixelSize: 12
                    color: Theme.repeatPillText
                }
            }
        }

        Text {
            visible: card.cardData.hasDescription
            width: parent.width
            text: card.cardData.description
            font.pixelSize: 14
            lineHeight: 1.5
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        // Countdown and label at the left, the two round buttons at the right.
        Item {
            width: parent.width
            height: 36
            Icon {
                id: clockIcon
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                name: "access_time"
                color: Theme.hint
            }
            Text {
                id: countdown
                anchors.left: clockIcon.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 22 - labelPill.width - 10 - 82)
                text: card.cardData.countdownText
                font.pixelSize: 14
                color: Theme.text
                elide: Text.ElideRight
            }
            Rectangle {
                id: labelPill
                anchors.left: countdown.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(labelText.implicitWidth + 14, 120)
                height: 22
                radius: 11
                color: card.cardData.lightColor
                Text {
                    id: labelText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 106)
                    text: card.cardData.labelText
                    font.pixelSize: 12
                    color: card.cardData.color
                    elide: Text.ElideRight
                }
            }
            RoundIconButton {
                id: editButton
                anchors.right: deleteButton.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                iconName: "edit"
                iconColor: Theme.editGrey
                label: "编辑"
                onClicked: card.editRequested()
                Keys.onTabPressed: deleteButton.forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: card.forceActiveFocus(Qt.BacktabFocusReason)
            }
            RoundIconButton {
                id: deleteButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "delete_outline"
                iconColor: Theme.deleteRed
                label: "删除"
                onClicked: card.deleteRequested()
                Keys.onTabPressed: card.tabOut(true)
                Keys.onBacktabPressed: editButton.forceActiveFocus(Qt.BacktabFocusReason)
            }
        }
    }
}
