import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// Feedback to the operators: type, content, optional contact, then one request per press.
Page {
    id: page
    background: Rectangle { color: Theme.background }
    Accessible.name: "我要反馈"

    FeedbackScreenState { id: form }

    Shortcut {
        sequence: "Esc"
        enabled: page.visible
        onActivated: Navigator.pop()
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: page.visible
        onActivated: form.submit()
    }

    header: TileTopBar {
        title: "我要反馈"
        tileColor: Theme.purple
        tileGround: Theme.purpleGround
        onBack: Navigator.pop()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollHandle { flickable: flick }

        Column {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 12

            Text {
                text: "反馈类型"
                color: Theme.text
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Flickable {
                width: parent.width
                height: 72
                contentWidth: types.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: types
                    spacing: 12
                    Repeater {
                        model: form.types
                        PlainButton {
                            id: tile
                            // All of them in the row's width, however narrow the window.
                            width: Math.min(88, (column.width - types.spacing * (form.types.length - 1)) / form.types.length)
                            height: 72
                            text: modelData.accessibleName
                            Accessible.role: Accessible.RadioButton
                            Accessible.checkable: true
                            Accessible.checked: modelData.selected
                            onClicked: form.selectedType = modelData.key
                            Rectangle {
                                anchors.fill: parent
                                radius: 12
                                color: modelData.selected ? modelData.ground : Theme.white
                                border.width: modelData.selected || tile.visualFocus ? 2 : 1
                                border.color: modelData.selected || tile.visualFocus ? modelData.color : Theme.divider
                                Behavior on color { ColorAnimation { duration: Theme.themeAnimationMs } }
                                Behavior on border.color { ColorAnimation { duration: Theme.themeAnimationMs } }
                            }
                            Column {
                                anchors.fill: parent
                                spacing: 6
                                topPadding: 12
                                Icon {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    name: modelData.icon
                                    size: 22
                                    color: modelData.color
                                }
                                Text {
                                    width: tile.width - 8
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    horizontalAlignment: Text.AlignHCenter
                                    text: modelData.label
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 12
                                    font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                                    color: modelData.selected ? modelData.color : Theme.secondaryText
                                    Accessible.ignored: true
                                    Behavior on color { ColorAnimation { duration: Theme.themeAnimationMs } }
                                }
                            }
                        }
                    }
                }
            }

            Row {
                spacing: 2
                topPadding: 8
                Text {
                    text: "反馈内容"
                    color: Theme.text
                    font.pixelSize: 16
                    font.bold: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text { text: "*"; color: Theme.error; font.pixelSize: 16; font.bold: true; Accessible.ignored: true }
            }
            Column {
                width: parent.width
                spacing: 4
                ScrollView {
                    width: parent.width
                    height: 8 * 22 + 24
                    background: Rectangle {
                        radius: 12
                        color: Theme.white
                        border.width: content.activeFocus ? 2 : 1
                        border.color: form.contentError !== "" ? Theme.error
                                    : content.activeFocus ? Theme.purple : Theme.fieldBorder
                    }
                    TextArea {
                        id: content
                        objectName: "feedbackContent"
                        readonly property string hint: "请详细描述您的反馈内容，包括遇到的问题或建议..."
                        text: form.content
                        color: Theme.text
                        font.pixelSize: 15
                        wrapMode: TextArea.Wrap
                        selectByMouse: true
                        padding: 12
                        background: null
                        KeyNavigation.priority: KeyNavigation.BeforeItem
                        KeyNavigation.tab: contact
                        Accessible.name: hint
                        // The hint on as many lines as it needs (the control's own keeps to one).
                        Text {
                            x: content.leftPadding
                            y: content.topPadding
                            width: content.width - content.leftPadding - content.rightPadding
                            visible: content.length === 0 && content.preeditText === ""
                            text: content.hint
                            color: Theme.hint
                            font: content.font
                            wrapMode: Text.Wrap
                            Accessible.ignored: true
                        }
                        onTextChanged: {
                            if (text !== form.content)
                                form.content = text
                        }
                        Connections {
                            target: form
                            // The state cut the text at the limit, or emptied it after sending.
                            function onContentChanged() {
                                if (content.text !== form.content) {
                                    const at = Math.min(content.cursorPosition, form.content.length)
                                    content.text = form.content
                                    content.cursorPosition = at
                                }
                            }
                        }
                    }
                }
                Item {
                    width: parent.width
                    height: Math.max(counter.implicitHeight, contentError.implicitHeight)
                    Text {
                        id: contentError
                        anchors.left: parent.left
                        anchors.right: counter.left
                        visible: form.contentError !== ""
                        text: form.contentError
                        color: Theme.error
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                    Text {
                        id: counter
                        objectName: "feedbackCounter"
                        anchors.right: parent.right
                        text: form.counterText
                        color: form.counterColor
                        font.pixelSize: 12
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Text {
                topPadding: 8
                text: "联系方式（选填）"
                color: Theme.text
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                text: "方便我们跟进反馈进展"
                color: Theme.hint
                font.pixelSize: 12
                Accessible.name: text
            }
            TextField {
                id: contact
                objectName: "feedbackContact"
                width: parent.width
                height: 48
                text: form.contact
                placeholderText: "手机号 / 邮箱"
                placeholderTextColor: Theme.hint
                color: Theme.text
                font.pixelSize: 15
                inputMethodHints: Qt.ImhPreferNumbers
                selectByMouse: true
                leftPadding: 12
                Accessible.name: placeholderText
                onTextEdited: form.contact = text
                onAccepted: form.submit()
                background: Rectangle {
                    radius: 12
                    color: Theme.white
                    border.width: contact.activeFocus ? 2 : 1
                    border.color: contact.activeFocus ? Theme.purple : Theme.fieldBorder
                }
            }

            Item { width: 1; height: 12 }
            PrimaryButton {
                width: parent.width
                implicitHeight: 52
                text: "提交反馈"
                fill: Theme.purple
                busy: form.submitting
                enabled: !form.submitting
                onClicked: form.submit()
            }

            Item { width: 1; height: 12 }
            Text {
                text: "温馨提示"
                color: Theme.secondaryText
                font.pixelSize: 14
                font.bold: true
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: form.tips
                color: Theme.hint
                font.pixelSize: 12
                lineHeight: 1.5
                wrapMode: Text.Wrap
                Accessible.name: text
            }
        }
    }
}
