import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Mirelune

// A time-of-day picker: hour (00–23) and minute (00–59) wheels, or typed digits.
// Up/Down turn the focused wheel, digits typed into a wheel set it, Enter confirms.
Popup {
    id: dialog
    property int hour: 9
    property int minute: 0
    signal confirmed(int hour, int minute)

    function openAt(h, m) {
        hour = Math.max(0, Math.min(23, h))
        minute = Math.max(0, Math.min(59, m))
        open()
    }
    function accept() {
        dialog.confirmed(hourWheel.currentIndex, minuteWheel.currentIndex)
        dialog.close()
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width * 0.9 : 320, 320)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 20
    // The wheels are placed once the popup is on screen (a hidden Tumbler ignores its index).
    onOpened: {
        hourWheel.currentIndex = hour
        minuteWheel.currentIndex = minute
        hourWheel.positionViewAtIndex(hour, Tumbler.Center)
        minuteWheel.positionViewAtIndex(minute, Tumbler.Center)
        hourWheel.forceActiveFocus()
    }

    background: Rectangle {
        radius: 16
        color: Theme.white
    }

    component Wheel: Tumbler {
        id: wheel
        property string name
        property string typed: ""
        visibleItemCount: 5
        wrap: true
        clip: true
        activeFocusOnTab: true
        Accessible.role: Accessible.SpinBox
        Accessible.name: name
        Accessible.description: String(currentIndex).padStart(2, "0")
        Keys.onUpPressed: currentIndex = (currentIndex + count - 1) % count
        Keys.onDownPressed: currentIndex = (currentIndex + 1) % count
        Keys.onReturnPressed: dialog.accept()
        Keys.onEnterPressed: dialog.accept()
        // Two digits typed in a row set the wheel; a single one waits for the next.
        Keys.onPressed: (event) => {
            if (event.text.length !== 1 || event.text < "0" || event.text > "9")
                return
            typed = (typed.length >= 2 ? "" : typed) + event.text
            const n = parseInt(typed, 10)
            if (n < count)
                currentIndex = n
            else
                typed = event.text
            if (typed.length >= 2)
                typed = ""
            event.accepted = true
        }
        onActiveFocusChanged: typed = ""
        TumblerWheel {}
        delegate: Component {
            Text {
                required property int index
                required property var modelData
                text: String(modelData).padStart(2, "0")
                font.pixelSize: 22
                font.bold: index === wheel.currentIndex
                color: index === wheel.currentIndex ? Theme.formAccent : Theme.hint
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2) * 0.7
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: wheel.activeFocus ? 2 : 0
            border.color: Theme.formAccent
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: "选择时间"
        Text {
            text: "选择时间"
            font.pixelSize: 18
            font.bold: true
            color: Theme.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Item {
                Layout.preferredWidth: 72
                Layout.preferredHeight: 180
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width
                    height: 40
                    radius: 10
                    color: Theme.formAccentFill
                }
                Wheel {
                    id: hourWheel
                    anchors.fill: parent
                    name: "小时"
                    model: 24
                }
            }
            Text {
                text: ":"
                font.pixelSize: 24
                font.bold: true
                color: Theme.formAccent
                Accessible.ignored: true
            }
            Item {
                Layout.preferredWidth: 72
                Layout.preferredHeight: 180
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width
                    height: 40
                    radius: 10
                    color: Theme.formAccentFill
                }
                Wheel {
                    id: minuteWheel
                    anchors.fill: parent
                    name: "分钟"
                    model: 60
                }
            }
        }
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
