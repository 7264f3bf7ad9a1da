import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// Creating an event: the event form on a white card, saved with "添加事件".
Page {
    id: page
    background: Rectangle { color: Theme.background }
    Accessible.name: "添加事件"
    focusPolicy: Qt.ClickFocus

    AddEventScreenState { id: screenState }

    Shortcut {
        sequences: [StandardKey.Save]
        enabled: page.visible
        onActivated: screenState.submitForm()
    }
    Shortcut {
        sequence: "Escape"
        enabled: page.visible
        onActivated: screenState.back()
    }

    header: Rectangle {
        implicitHeight: 56
        color: Theme.white
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12
            PlainButton {
                id: backButton
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                text: "返回"
                onClicked: screenState.back()
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: backButton.down ? Theme.divider : Theme.background
                    border.width: backButton.visualFocus ? 2 : 0
                    border.color: Theme.formAccent
                }
                Icon { anchors.centerIn: parent; name: "arrow_back_ios_new"; size: 18; color: Theme.text }
            }
            Text {
                Layout.fillWidth: true
                text: "添加事件"
                font.pixelSize: 18
                font.bold: true
                color: Theme.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    FocusFlickable {
        id: flick
        anchors.fill: parent
        contentHeight: card.height + 24

        Item {
            id: card
            width: flick.width * 0.98
            x: (flick.width - width) / 2
            y: 12
            height: formView.implicitHeight + 40
            SoftShadow {
                anchors.fill: parent
                radius: 16
                strength: 0.05
                blur: 16
                offsetY: 4
            }
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: Theme.white
            }
            EventFormView {
                id: formView
                objectName: "eventFormView"
                anchors.fill: parent
                anchors.margins: 20
                form: screenState.form
                saveLabel: "添加事件"
                titleEnterDropsFocus: true
                onSaveRequested: screenState.submitForm()
                }
        }
    }
}
