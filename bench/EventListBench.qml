import QtQuick
import Mirelune

// The event list's card column as the first tab lays it out, over the bench's model.
Rectangle {
    color: Theme.listBackground

    ListView {
        objectName: "list"
        anchors.fill: parent
        spacing: 15
        bottomMargin: 60
        model: cards
        reuseItems: true
        delegate: EventCard {
            required property var item
            required property int index
            x: 16
            width: ListView.view.width - 32
            cardData: item
        }
    }
}
