import QtQuick
import Mirelune

// "同意 用户协议 和 隐私政策" with its check box; each link opens the terms dialog.
Flow {
    id: row
    property bool checked: false
    signal toggled(bool checked)
    signal linkActivated(string title)

    spacing: 0

    // The check box: its state follows the row's, which the owner sets from toggled().
    PlainButton {
        id: box
        checked: row.checked
        implicitWidth: 4 + 20 + 6 + 4
        implicitHeight: Math.max(20, Math.ceil(line.height)) + 8
        text: "同意"
        Accessible.role: Accessible.CheckBox
        Accessible.checked: checked
        onClicked: row.toggled(!row.checked)

        // A line of the text beside it sets the height.
        FontMetrics { id: line; font.pixelSize: 14 }

        Rectangle {
            x: 4
            y: (box.height - height) / 2
            width: 20
            height: 20
            radius: 4
            color: box.checked ? Theme.accent : Theme.white
            border.color: box.checked ? Theme.accent : box.visualFocus ? Theme.accent : Theme.hint
            border.width: box.visualFocus ? 2 : 1.5
            // Made at the first tick.
            Loader {
                anchors.centerIn: parent
                active: box.checked
                sourceComponent: Icon {
                    name: "check"
                    size: 16
                    color: Theme.white
                }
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
