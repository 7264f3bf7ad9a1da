import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// "选择年份": a wheel of years with "取消" and "确定"; chosen(index) gives the wheel's entry.
BottomSheet {
    id: sheet
    property var labels: []
    property int currentIndex: 0
    signal chosen(int index)

    height: 380
    // Opens on the year on show, not scrolling there from 1900.
    onAboutToShow: {
        wheel.currentIndex = sheet.currentIndex
        wheel.positionViewAtIndex(sheet.currentIndex, Tumbler.Center)
    }
    onOpened: wheel.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: "选择年份"

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            DialogButton {
                text: "取消"
                flat: true
                onClicked: sheet.close()
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "选择年份"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            DialogButton {
                text: "确定"
                flat: true
                onClicked: sheet.chosen(wheel.currentIndex)
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }
        Tumbler {
            id: wheel
            objectName: "yearWheel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: sheet.labels
            visibleItemCount: 7
            wrap: false
            Accessible.role: Accessible.List
            Accessible.name: "选择年份"
            // Enter on the wheel confirms, like "确定".
            Keys.onReturnPressed: sheet.chosen(wheel.currentIndex)
            Keys.onEnterPressed: sheet.chosen(wheel.currentIndex)
            TumblerWheel {}
            delegate: Text {
                required property int index
                required property string modelData
                readonly property bool current: index === wheel.currentIndex
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: current ? 20 : 17
                font.bold: current
                color: current ? Theme.accent : Theme.hint
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2 + 1)
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData
                Accessible.selected: current
            }
        }
    }
}
