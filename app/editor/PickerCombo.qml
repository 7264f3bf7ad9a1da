import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// A drop-down in the editor's look: bordered box, optional floating label, a plain list.
// Each item may carry a colour mark (dot or rounded square) before its text.
ComboBox {
    id: combo
    property string label: ""
    // Per item: a colour (or "transparent" for none), read from the model by markRole.
    property string markRole: ""
    property bool squareMarks: false
    property color currentMark: "transparent"

    implicitHeight: label !== "" ? 52 : 44
    font.pixelSize: 15
    leftPadding: 12 + (currentMark.a > 0 ? 18 : 0)
    topPadding: label !== "" ? 16 : 0
    Accessible.name: label !== "" ? label : displayText
    Accessible.description: displayText
    // Enter opens the list; inside it Enter picks the highlighted item (the control's own key,
    // which acts on release: opening on release too keeps that release from closing it again).
    Keys.onReturnPressed: (event) => event.accepted = !popup.visible
    Keys.onEnterPressed: (event) => event.accepted = !popup.visible
    Keys.onReleased: (event) => {
        if ((event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) || popup.visible) {
            event.accepted = false
            return
        }
        popup.open()
        event.accepted = true
    }

    component Mark: Rectangle {
        property bool square: false
        width: 10
        height: 10
        radius: square ? 2 : 5
    }

    background: Rectangle {
        radius: 10
        color: Theme.white
        border.width: combo.activeFocus ? 2 : 1
        border.color: combo.activeFocus ? Theme.formAccent : Theme.fieldBorder
        Text {
            visible: combo.label !== ""
            x: 12
            y: 6
            text: combo.label
            font.pixelSize: 11
            color: Theme.hint
            Accessible.ignored: true
        }
        Mark {
            visible: combo.currentMark.a > 0
            x: 12
            y: combo.topPadding + (parent.height - combo.topPadding - height) / 2
            square: combo.squareMarks
            color: combo.currentMark
        }
    }

    contentItem: Text {
        text: combo.displayText
        font: combo.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    indicator: Icon {
        x: combo.width - width - 8
        y: combo.topPadding + (combo.height - combo.topPadding - height) / 2
        name: "expand_more"
        size: 20
        color: Theme.secondaryText
    }

    delegate: ItemDelegate {
        id: item
        required property int index
        required property var modelData
        readonly property color mark: combo.markRole !== "" ? modelData[combo.markRole] : "transparent"
        width: combo.popup.width
        height: 40
        highlighted: combo.highlightedIndex === index
        Accessible.name: text
        text: combo.textRole !== "" ? modelData[combo.textRole] : modelData
        contentItem: Row {
            spacing: 8
            Mark {
                anchors.verticalCenter: parent.verticalCenter
                visible: item.mark.a > 0
                square: combo.squareMarks
                color: item.mark
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                font.pixelSize: 15
                font.bold: combo.currentIndex === item.index
                color: combo.currentIndex === item.index ? Theme.formAccent : Theme.text
                Accessible.ignored: true
            }
        }
        background: Rectangle { color: item.highlighted ? Theme.formAccentFill : Theme.white }
    }

    popup: Popup {
        y: combo.height + 2
        width: combo.width
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 300)
        padding: 4
        // The list is made when first opened.
        contentItem: Loader {
            active: combo.popup.visible
            sourceComponent: ListView {
                clip: true
                implicitHeight: contentHeight
                model: combo.delegateModel
                currentIndex: combo.highlightedIndex
                highlightMoveDuration: 0
                ScrollIndicator.vertical: ScrollIndicator {}
            }
        }
        background: Rectangle {
            radius: 10
            color: Theme.white
            border.color: Theme.fieldBorder
        }
    }
}
