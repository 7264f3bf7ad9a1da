import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// "同意 用户协议 和 隐私政策" with its check box; each link opens the terms dialog.
Flow {
    id: row
    property bool checked: false
    signal toggled(bool checked)
    signal linkActivated(string title)

    spacing: 0

    CheckBox {
        id: box
        checked: row.checked
        padding: 4
        Accessible.name: "同意"
        onToggled: row.toggled(checked)
        indicator: Rectangle {
            x: box.leftPadding
            y: (box.height - height) / 2
            implicitWidth: 20
            implicitHeight: 20
            radius: 4
            color: box.checked ? Theme.accent : Theme.white
            border.color: box.checked ? Theme.accent : box.visualFocus ? Theme.accent : Theme.hint
            border.width: box.visualFocus ? 2 : 1.5
            Icon {
                anchors.centerIn: parent
                visible: box.checked
                name: "check"
                size: 16
                color: Theme.white
            }
        }
    }
    Text {
        height: box.height
        verticalAlignment: Text.AlignVCenter
        text: "同意 "
        font.pixelSize: 14
        color: Theme.secondaryText
        Accessible.ignored: true
    }
    LinkButton {
        height: box.height
        text: "用户协议"
        underline: true
        onClicked: row.linkActivated(text)
    }
    Text {
        height: box.height
        verticalAlignment: Text.AlignVCenter
        text: "和"
        font.pixelSize: 14
        color: Theme.secondaryText
        Accessible.ignored: true
    }
    LinkButton {
        height: box.height
        text: "隐私政策"
        underline: true
        onClicked: row.linkActivated(text)
    }
}
