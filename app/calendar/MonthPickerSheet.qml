import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// "选择月份": twelve months, four a row, the current one drawn selected. chosen(month) is 1–12.
BottomSheet {
    id: sheet
    property var labels: []
    property int currentMonth: 1
    signal chosen(int month)

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: "选择月份"

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.leftMargin: 20
            Layout.rightMargin: 8
            Text {
                Layout.fillWidth: true
                text: "选择月份"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            DialogButton {
                text: "关闭"
                flat: true
                onClicked: sheet.close()
            }
        }
        GridLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 24
            columns: 4
            rowSpacing: 12
            columnSpacing: 12
            Repeater {
                model: sheet.labels
                delegate: PlainButton {
                    id: month
                    required property int index
                    required property string modelData
                    readonly property bool current: index + 1 === sheet.currentMonth
                    // Equal columns whatever the label's width ("1月" beside "10月").
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 44
                    text: modelData
                    focus: current
                    Accessible.selected: current
                    onClicked: sheet.chosen(index + 1)
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: month.current ? Theme.accent : month.down ? Theme.accentPale : Theme.fieldBackground
                        border.width: month.visualFocus ? 2 : 0
                        border.color: month.current ? Qt.darker(Theme.accent, 1.5) : Theme.accent
                    }
                    Text {
                        anchors.fill: parent
                        text: month.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 15
                        font.bold: month.current
                        color: month.current ? Theme.white : Theme.text
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
