import QtQuick
import Mirelune

// A text field with its leading icon and, after a check, its message underneath.
// The screen binds text to its state and writes edits back through edited().
Column {
    id: field
    property alias text: input.text
    property alias input: input
    property string hint
    property string iconName
    property string errorText
    property bool password: false
    property bool obscured: true
    property int inputMethodHints: Qt.ImhNone
    // Keep the message line free while there is no message, so that one appearing moves nothing.
    property bool reserveMessageLine: false
    signal edited(string text)
    signal accepted()
    signal toggleObscure()

    spacing: 4

    Rectangle {
        width: field.width
        height: 48
        radius: 12
        color: Theme.fieldBackground
        border.width: input.activeFocus ? 2 : 1
        border.color: field.errorText !== "" ? Theme.error : input.activeFocus ? Theme.accent : Theme.fieldBorder

        TextInput {
            id: input
            anchors.fill: parent
            leftPadding: 44
            rightPadding: field.password ? 44 : 12
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            color: Theme.text
            font.pixelSize: 15
            echoMode: field.password && field.obscured ? TextInput.Password : TextInput.Normal
            // The text's own bullet, not the style's large black circle; from the plain sans face, as
            // the Chinese face draws it as a speck on a full-width cell. That face is loaded once
            // there is a bullet to draw, not for an empty field.
            passwordCharacter: "\u2022"
            font.family: echoMode === TextInput.Password && length > 0 ? "sans-serif" : Qt.application.font.family
            inputMethodHints: field.inputMethodHints
            selectByMouse: true
            activeFocusOnTab: true
            Accessible.name: field.hint
            Accessible.description: field.password ? field.hint : ""
            onTextEdited: field.edited(text)
            onAccepted: field.accepted()

            Text {
                x: input.leftPadding
                width: input.width - input.leftPadding - input.rightPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: input.length === 0 && input.preeditText === ""
                text: field.hint
                color: Theme.hint
                font.pixelSize: 15
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }

        // Drawn from shipped pixels: the form's first frame loads no icon font.
        Icon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            name: field.iconName
            color: input.activeFocus ? Theme.accent : Theme.hint
        }

        // The eye of a password field; other fields have none.
        Loader {
            active: field.password
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: PlainButton {
                width: 40
                height: 40
                // Not a Tab stop, and a click leaves the focus in the field.
                activeFocusOnTab: false
                focusOnPress: false
                text: field.obscured ? "显示密码" : "隐藏密码"
                onClicked: field.toggleObscure()
                Icon {
                    anchors.centerIn: parent
                    size: 20
                    name: field.obscured ? "visibility_off" : "visibility"
                    color: Theme.hint
                }
            }
        }
    }

    Text {
        x: 12
        width: field.width - 12
        height: Math.max(implicitHeight, field.reserveMessageLine ? fontMetrics.height : 0)
        visible: field.errorText !== "" || field.reserveMessageLine
        text: field.errorText
        color: Theme.error
        font.pixelSize: 12
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: text === ""
        FontMetrics { id: fontMetrics; font.pixelSize: 12 }
    }
}
