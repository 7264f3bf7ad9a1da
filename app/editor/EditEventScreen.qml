import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// Changing an event: the event form filled from `event`, directly on the page, saved with "保存修改".
Page {
    id: page
    // The Event being edited, as the list last loaded it.
    property var event
    background: Rectangle { color: Theme.page }
    Accessible.name: "编辑事件"
    focusPolicy: Qt.ClickFocus

    EditEventScreenState {
        id: screenState
        event: page.event
    }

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
            anchors.leftMargin: 8
            anchors.rightMargin: 12
            spacing: 8
            PlainButton {
                id: backButton
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                text: "返回"
                onClicked: screenState.back()
                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    color: backButton.down ? Theme.background : "transparent"
                    border.width: backButton.visualFocus ? 2 : 0
                    border.color: Theme.formAccent
                }
                Icon { anchors.centerIn: parent; name: "arrow_back"; size: 24; color: Theme.black }
            }
            Text {
                Layout.fillWidth: true
                text: "编辑事件"
                font.pixelSize: 18
                font.bold: true
                color: Theme.black
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    FocusFlickable {
        id: flick
        anchors.fill: parent
        contentHeight: formView.implicitHeight + 32

        EventFormView {
            id: formView
            x: 16
            y: 16
            width: flick.width - 32
            form: screenState.form
            saveLabel: "保存修改"
            squareMarks: true
            dateAsField: true
            onSaveRequested: screenState.submitForm()
        }
    }
}
