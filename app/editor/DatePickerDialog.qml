import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Mirelune

// The date picker: year list (with "不选年份"), month list and the month's week rows.
// Every rule lives in its DatePickerState; "确定" emits confirmed(), anything else just closes.
Popup {
    id: dialog
    property DatePickerState picker: null
    signal confirmed()

    parent: T.Overlay.overlay
    // A modal popup eats every wheel turn aimed at another popup, an open year or month list
    // included: while one is open, that list is modal in the picker's place.
    modal: !yearCombo.popup.visible && !monthCombo.popup.visible
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width * 0.98 : 392, 440)
    height: Math.min(implicitHeight, 480, parent ? parent.height - 16 : 480)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 16

    function accept() {
        dialog.confirmed()
        dialog.close()
    }

    onOpened: grid.forceActiveFocus()

    // The same dimming either way.
    T.Overlay.modal: Rectangle { color: Qt.rgba(dialog.palette.shadow.r, dialog.palette.shadow.g, dialog.palette.shadow.b, 0.5) }
    T.Overlay.modeless: Rectangle { color: Qt.rgba(dialog.palette.shadow.r, dialog.palette.shadow.g, dialog.palette.shadow.b, 0.5) }

    background: Rectangle {
        radius: 16
        color: Theme.white
    }

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: "选择日期"

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "选择日期"
                font.pixelSize: 18
                font.bold: true
                color: Theme.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            PlainButton {
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                text: "关闭"
                onClicked: dialog.close()
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: parent.down ? Theme.background : "transparent"
                    border.width: parent.visualFocus ? 2 : 0
                    border.color: Theme.formAccent
                }
                Icon { anchors.centerIn: parent; name: "close"; size: 22; color: Theme.secondaryText }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PickerCombo {
                id: yearCombo
                Layout.fillWidth: true
                Layout.preferredWidth: 3
                popup.modal: true
                popup.dim: false
                label: "年份"
                model: dialog.picker ? dialog.picker.yearLabels : []
                currentIndex: dialog.picker ? dialog.picker.yearIndex : -1
                displayText: currentIndex <= 0 ? "不选年份" : currentText
                onActivated: (index) => dialog.picker.chooseYearIndex(index)
            }
            PickerCombo {
                id: monthCombo
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                popup.modal: true
                popup.dim: false
                label: "月份"
                model: dialog.picker ? dialog.picker.monthLabels : []
                currentIndex: dialog.picker ? dialog.picker.monthIndex : -1
                onActivated: (index) => dialog.picker.chooseMonthIndex(index)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: dialog.picker ? dialog.picker.weekdayLabels : []
                Text {
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    font.pixelSize: 13
                    color: Theme.hint
                    Accessible.ignored: true
                }
            }
        }

        // The week rows; arrow keys move the day, Enter confirms.
        FocusScope {
            id: grid
            Layout.fillWidth: true
            Layout.preferredHeight: rows.implicitHeight
            activeFocusOnTab: true
            Accessible.role: Accessible.Table
            Accessible.name: "日期"
            Keys.onLeftPressed: dialog.picker.moveDay(-1)
            Keys.onRightPressed: dialog.picker.moveDay(1)
            Keys.onUpPressed: dialog.picker.moveDay(-7)
            Keys.onDownPressed: dialog.picker.moveDay(7)
            Keys.onReturnPressed: dialog.accept()
            Keys.onEnterPressed: dialog.accept()

            Rectangle {
                anchors.fill: parent
                anchors.margins: -2
                radius: 8
                color: "transparent"
                border.width: grid.activeFocus ? 1 : 0
                border.color: Theme.channelBorder
            }

            // One light item per cell (a disc with its number); one mouse area for the grid.
            Grid {
                id: rows
                width: parent.width
                columns: 7
                Repeater {
                    model: dialog.picker ? dialog.picker.cells : []
                    Rectangle {
                        required property int modelData
                        readonly property int day: modelData & 0xFF
                        readonly property bool selected: (modelData & dialog.picker.selectedFlag) !== 0
                        readonly property bool today: (modelData & dialog.picker.todayFlag) !== 0
                        width: rows.width / 7
                        height: 36
                        color: "transparent"
                        Rectangle {
                            anchors.centerIn: parent
                            width: 32
                            height: 32
                            radius: 16
                            visible: parent.selected || parent.today
                            color: parent.selected ? Theme.formAccent
                                 : Qt.rgba(Theme.formAccent.r, Theme.formAccent.g, Theme.formAccent.b, 0.1)
                        }
                        Text {
                            anchors.centerIn: parent
                            text: parent.day > 0 ? parent.day : ""
                            font.pixelSize: 14
                            font.bold: parent.selected || parent.today
                            color: parent.selected ? Theme.white : parent.today ? Theme.formAccent : Theme.text
                            Accessible.role: Accessible.Cell
                            Accessible.name: text
                            Accessible.selected: parent.selected
                        }
                    }
                }
            }
            MouseArea {
                anchors.fill: rows
                onClicked: (mouse) => {
                    const index = Math.floor(mouse.y / 36) * 7 + Math.floor(mouse.x / (rows.width / 7))
                    const cells = dialog.picker.cells
                    if (index >= 0 && index < cells.length && (cells[index] & 0xFF) > 0)
                        dialog.picker.tapDay(cells[index] & 0xFF)
                    grid.forceActiveFocus()
                }
            }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            DialogButton {
                text: "取消"
                onClicked: dialog.close()
            }
            DialogButton {
                text: "确定"
                filled: true
                onClicked: dialog.accept()
            }
        }
    }
}
