import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirelune

// The event form of both editor screens, top to bottom: category, title, date, repeat,
// reminders, custom entries, description, save. It lays out and binds; EventForm holds the rules.
ColumnLayout {
    id: view
    required property EventForm form
    property string saveLabel
    // The edit screen's look: square category marks and the date as a read-only field.
    property bool squareMarks: false
    property bool dateAsField: false
    // The add screen: Enter in the title field takes the focus away.
    property bool titleEnterDropsFocus: false
    signal saveRequested()

    spacing: 18

    // ---- pieces ----

    component FieldLabel: Text {
        Layout.preferredWidth: 76
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 12
        font.pixelSize: 15
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component Heading: Text {
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    // Small rounded button with an icon and/or text.
    component SmallButton: PlainButton {
        id: small
        property string iconName
        property color tint: Theme.formAccent
        property bool outlined: true
        implicitHeight: 34
        implicitWidth: row.implicitWidth + 20
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: small.down ? Qt.rgba(small.tint.r, small.tint.g, small.tint.b, 0.15)
                              : Qt.rgba(small.tint.r, small.tint.g, small.tint.b, 0.06)
            border.width: small.visualFocus ? 2 : small.outlined ? 1 : 0
            border.color: small.visualFocus ? small.tint : Qt.rgba(small.tint.r, small.tint.g, small.tint.b, 0.4)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Icon {
                visible: small.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: small.iconName
                size: 18
                color: small.tint
            }
            Text {
                visible: small.text !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: small.text
                font.pixelSize: 14
                color: small.tint
                Accessible.ignored: true
            }
        }
    }

    // A square minus/plus button.
    component StepButton: PlainButton {
        id: step
        property string iconName
        implicitWidth: 32
        implicitHeight: 32
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: step.down ? Theme.formAccentFill : Theme.white
            border.width: step.visualFocus ? 2 : 1
            border.color: step.visualFocus ? Theme.formAccent : Theme.channelBorder
        }
        Icon { anchors.centerIn: parent; name: step.iconName; size: 18; color: Theme.text }
    }

    // A selectable toggle: accent border, fill and bold text when selected.
    component Toggle: PlainButton {
        id: toggle
        property bool selected: false
        property bool solid: false // filled with the accent (channels) instead of the pale fill
        implicitHeight: 40
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: selected
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: !toggle.selected ? Theme.white : toggle.solid ? Theme.formAccent : Theme.formAccentFill
            border.width: toggle.visualFocus ? 2 : 1
            border.color: toggle.visualFocus || (toggle.selected && !toggle.solid) ? Theme.formAccent
                        : toggle.solid ? (toggle.selected ? Theme.formAccent : Theme.channelBorder) : Theme.toggleBorder
        }
        Text {
            anchors.fill: parent
            text: toggle.text
            font.pixelSize: 14
            font.bold: toggle.selected
            color: !toggle.selected ? (toggle.solid ? Theme.text : Theme.secondaryText)
                 : toggle.solid ? Theme.white : Theme.formAccent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    // A one-line text field in the editor's look.
    component EditorField: TextField {
        id: field
        property bool invalid: false
        Layout.fillWidth: true
        implicitHeight: 44
        font.pixelSize: 15
        color: Theme.text
        placeholderTextColor: Theme.hint
        selectByMouse: true
        leftPadding: 12
        rightPadding: 12
        Accessible.name: placeholderText
        background: Rectangle {
            radius: 10
            color: Theme.white
            border.width: field.activeFocus || field.invalid ? 2 : 1
            border.color: field.invalid ? Theme.error : field.activeFocus ? Theme.formAccent : Theme.fieldBorder
        }
    }

    // A card around one list entry.
    component EntryCard: Rectangle {
        Layout.fillWidth: true
        radius: 12
        color: Theme.subtleFill
        border.color: Theme.cardBorder
    }

    // ---- 1. category ----
    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        // Holds the keyboard focus when no field should; Tab goes on from the top of the form.
        Item {
            id: focusSink
            Layout.preferredWidth: 0
            Layout.preferredHeight: 0
            Accessible.ignored: true
        }
        FieldLabel { text: "事件分类"; Layout.rightMargin: 8 }
        PickerCombo {
            Layout.fillWidth: true
            model: view.form.categories
            textRole: "name"
            markRole: "color"
            squareMarks: view.squareMarks
            currentMark: view.form.categoryColor
            currentIndex: view.form.categoryIndex
            displayText: view.form.categoryName
            Accessible.name: "事件分类"
            onActivated: (index) => view.form.chooseCategoryIndex(index)
        }
    }

    // ---- 2. title ----
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        FieldLabel { text: "事件标题" }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            EditorField {
                id: titleField
                placeholderText: "请输入事件标题"
                text: view.form.title
                invalid: view.form.titleError !== ""
                onTextEdited: view.form.title = text
                onAccepted: if (view.titleEnterDropsFocus) view.dropFocus()
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                visible: view.form.titleError !== "" || view.form.titleCounter !== ""
                Text {
                    Layout.fillWidth: true
                    text: view.form.titleError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: text === ""
                }
                // Near the limit: how many characters of how many.
                Text {
                    Layout.alignment: Qt.AlignTop
                    visible: view.form.titleCounter !== ""
                    text: view.form.titleCounter
                    color: view.form.titleTooLong ? Theme.error : Theme.hint
                    font.pixelSize: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    // ---- 3. date ----
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        FieldLabel { text: "事件日期" }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Toggle {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "阳历"
                    selected: !view.form.lunar
                    onClicked: view.form.dateType = "solar"
                }
                Toggle {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "农历"
                    selected: view.form.lunar
                    onClicked: view.form.dateType = "lunar"
                }
            }
            PlainButton {
                id: dateBox
                Layout.fillWidth: true
                implicitHeight: 48
                text: "选择日期"
                Accessible.description: view.form.dateText
                onClicked: view.openDatePicker()
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: view.dateAsField ? Theme.fieldBackground : Theme.white
                    border.width: dateBox.visualFocus ? 2 : 1
                    border.color: dateBox.visualFocus ? Theme.formAccent : Theme.fieldBorder
                }
                RowLayout {
                    anchors.fill: parent
                    spacing: 8
                    Text {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12 // as the text fields' own
                        text: view.form.dateText !== "" ? view.form.dateText : "请选择日期"
                        font.pixelSize: 15
                        color: view.form.dateText !== "" ? Theme.text : Theme.hint
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    Icon {
                        Layout.rightMargin: 8
                        name: "calendar_today"
                        size: 20
                        color: Theme.formAccent
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                visible: view.form.lunar && text !== ""
                text: view.form.lunarPreview
                font.pixelSize: 12
                lineHeight: 1.2
                wrapMode: Text.Wrap
                color: view.form.lunarPreviewWarning ? Theme.errorText : Theme.secondaryText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    // ---- 4. repeat ----
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        FieldLabel { text: "重复设置" }
        PickerCombo {
            Layout.fillWidth: true
            model: view.form.repeatLabels
            currentIndex: view.form.repeatIndex
            displayText: view.form.repeatLabel
            Accessible.name: "重复设置"
            onActivated: (index) => view.form.chooseRepeatIndex(index)
        }
    }
    // The custom interval row, made only while the repeat is custom.
    Loader {
        Layout.fillWidth: true
        Layout.leftMargin: 84
        active: view.form.customRepeat
        visible: active
        sourceComponent: RowLayout {
            spacing: 8
            Text {
                text: "每隔："
                font.pixelSize: 15
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StepButton {
                iconName: "remove"
                Accessible.name: "间隔减少"
                onClicked: view.form.decrementInterval()
            }
            Text {
                Layout.minimumWidth: 28
                horizontalAlignment: Text.AlignHCenter
                text: view.form.repeatInterval
                font.pixelSize: 16
                font.bold: true
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: "间隔 " + text
            }
            StepButton {
                iconName: "add"
                Accessible.name: "间隔增加"
                onClicked: view.form.incrementInterval()
            }
            PickerCombo {
                Layout.fillWidth: true
                model: view.form.unitLabels
                currentIndex: view.form.unitIndex
                Accessible.name: "间隔单位"
                onActivated: (index) => view.form.chooseUnitIndex(index)
            }
        }
    }
    Text {
        Layout.fillWidth: true
        Layout.leftMargin: 84
        Layout.topMargin: -10
        visible: view.form.customRepeat && text !== ""
        text: view.form.intervalNote
        color: Theme.hint
        font.pixelSize: 12
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // ---- 5. reminders ----
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Heading { Layout.fillWidth: true; text: "提醒配置" }
        SmallButton {
            visible: view.form.reminders.count === 0
            iconName: "add"
            text: "添加提醒"
            onClicked: view.form.addReminderConfig()
        }
    }
    Repeater {
        model: view.form.reminders
        EntryCard {
            id: reminderCard
            required property int index
            required property int entryId
            required property string reminderTime
            required property var notificationTypes
            required property string daysText
            required property string daysNote
            implicitHeight: reminderColumn.implicitHeight + 24

            ColumnLayout {
                id: reminderColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        text: "提前"
                        font.pixelSize: 14
                        color: Theme.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    StepButton {
                        iconName: "remove"
                        Accessible.name: "提前天数减少"
                        onClicked: view.form.decrementReminderDays(reminderCard.entryId)
                    }
                    Text {
                        Layout.minimumWidth: 36
                        horizontalAlignment: Text.AlignHCenter
                        text: reminderCard.daysText
                        font.pixelSize: 15
                        font.bold: true
                        color: Theme.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "提前 " + text
                    }
                    StepButton {
                        iconName: "add"
                        Accessible.name: "提前天数增加"
                        onClicked: view.form.incrementReminderDays(reminderCard.entryId)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "0天为当天"
                        font.pixelSize: 12
                        color: Theme.hint
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    PlainButton {
                        id: removeReminder
                        implicitWidth: 32
                        implicitHeight: 32
                        text: "删除提醒 " + (reminderCard.index + 1)
                        onClicked: view.form.removeReminderConfig(reminderCard.entryId)
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: removeReminder.down ? Theme.errorBannerBackground : "transparent"
                            border.width: removeReminder.visualFocus ? 2 : 0
                            border.color: Theme.error
                        }
                        Icon { anchors.centerIn: parent; name: "delete_outline"; size: 22; color: Theme.error }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: -4
                    visible: text !== ""
                    text: reminderCard.daysNote
                    font.pixelSize: 12
                    color: Theme.hint
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        text: "提醒时间"
                        font.pixelSize: 14
                        color: Theme.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    PlainButton {
                        id: timeBox
                        Layout.fillWidth: true
                        implicitHeight: 40
                        text: "提醒时间 " + (reminderCard.index + 1)
                        Accessible.description: reminderCard.reminderTime
                        onClicked: view.openTimePicker(reminderCard.entryId)
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: Theme.white
                            border.width: timeBox.visualFocus ? 2 : 1
                            border.color: timeBox.visualFocus ? Theme.formAccent : Theme.fieldBorder
                        }
                        RowLayout {
                            anchors.fill: parent
                            spacing: 6
                            Text {
                                Layout.fillWidth: true
                                Layout.leftMargin: 12
                                text: reminderCard.reminderTime
                                font.pixelSize: 15
                                color: Theme.text
                                elide: Text.ElideRight
                                Accessible.ignored: true
                            }
                            Icon { Layout.rightMargin: 8; name: "schedule"; size: 18; color: Theme.formAccent }
                        }
                    }
                }

                Text {
                    text: "通知方式"
                    font.pixelSize: 14
                    color: Theme.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: view.form.notificationOptions
                        Toggle {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: 36
                            solid: true
                            text: modelData.label
                            selected: reminderCard.notificationTypes.indexOf(modelData.value) >= 0
                            onClicked: view.form.toggleChannel(reminderCard.entryId, modelData.value)
                        }
                    }
                }
            }
        }
    }
    SmallButton {
        Layout.alignment: Qt.AlignRight
        visible: view.form.reminders.count > 0 && view.form.canAddReminder
        iconName: "add"
        text: "添加提醒"
        onClicked: view.form.addReminderConfig()
    }
    // In its place once there are as many as can be kept.
    Text {
        Layout.alignment: Qt.AlignRight
        visible: text !== ""
        text: view.form.reminderNote
        font.pixelSize: 12
        color: Theme.hint
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // ---- 6. custom entries ----
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Heading { Layout.fillWidth: true; text: "自定义信息" }
        SmallButton {
            visible: view.form.customFields.count === 0
            iconName: "add"
            text: "添加信息"
            onClicked: view.form.addCustomField()
        }
    }
    Repeater {
        model: view.form.customFields
        EntryCard {
            id: customCard
            required property int index
            required property int entryId
            required property string key
            required property string value
            implicitHeight: customColumn.implicitHeight + 24

            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                GridLayout {
                    id: customColumn
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 8
                    rowSpacing: 8
                    Text {
                        text: "信息名"
                        font.pixelSize: 14
                        color: Theme.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    EditorField {
                        implicitHeight: 40
                        placeholderText: "请输入信息名"
                        text: customCard.key
                        onTextEdited: view.form.updateCustomField(customCard.entryId, "key", text)
                    }
                    Text {
                        text: "信息值"
                        font.pixelSize: 14
                        color: Theme.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    EditorField {
                        implicitHeight: 40
                        placeholderText: "请输入信息值"
                        text: customCard.value
                        onTextEdited: view.form.updateCustomField(customCard.entryId, "value", text)
                    }
                }
                PlainButton {
                    id: removeCustom
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: 32
                    implicitHeight: 32
                    text: "删除信息 " + (customCard.index + 1)
                    onClicked: view.form.removeCustomField(customCard.entryId)
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: removeCustom.down ? Theme.errorBannerBackground : "transparent"
                        border.width: removeCustom.visualFocus ? 2 : 0
                        border.color: Theme.error
                    }
                    Icon { anchors.centerIn: parent; name: "delete_outline"; size: 22; color: Theme.error }
                }
            }
        }
    }
    SmallButton {
        Layout.alignment: Qt.AlignRight
        visible: view.form.customFields.count > 0
        iconName: "add"
        text: "添加字段"
        onClicked: view.form.addCustomField()
    }

    // ---- 7. description ----
    Heading { Layout.topMargin: 4; text: "事件描述" }
    TextArea {
        id: descriptionArea
        Layout.fillWidth: true
        Layout.preferredHeight: 4 * 22 + topPadding + bottomPadding
        placeholderText: "请输入事件描述（可选）"
        placeholderTextColor: Theme.hint
        text: view.form.description
        onTextChanged: if (text !== view.form.description) view.form.description = text
        wrapMode: TextEdit.Wrap
        font.pixelSize: 15
        color: Theme.text
        padding: 12
        selectByMouse: true
        Accessible.name: placeholderText
        // Tab walks on instead of typing a tab.
        KeyNavigation.priority: KeyNavigation.BeforeItem
        KeyNavigation.tab: saveButton
        background: Rectangle {
            radius: 10
            color: Theme.white
            border.width: descriptionArea.activeFocus ? 2 : 1
            border.color: descriptionArea.activeFocus ? Theme.formAccent : Theme.fieldBorder
        }
    }

    // ---- 8. save ----
    PrimaryButton {
        id: saveButton
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: view.saveLabel
        busy: view.form.isLoading
        enabled: !view.form.isLoading
        onClicked: view.saveRequested()
    }

    // ---- pickers ----
    // Takes the keyboard focus out of whatever field holds it, then lets the screen take it.
    function dropFocus() {
        focusSink.forceActiveFocus()
    }

    function openDatePicker() {
        view.dropFocus()
        datePicker.picker = view.form.createDatePicker()
        datePicker.open()
    }

    function openTimePicker(entryId) {
        const time = view.form.timeOf(entryId)
        if (time.hour === undefined)
            return // not two whole numbers: the entry keeps its text
        // Made on first use: most saves never open it.
        timePickerLoader.active = true
        const picker = timePickerLoader.item
        picker.entryId = entryId
        picker.openAt(time.hour, time.minute)
    }

    DatePickerDialog {
        id: datePicker
        objectName: "datePicker"
        onConfirmed: view.form.applyDatePicker(picker)
        // Focus goes back to the date box, never into a text field.
        onClosed: dateBox.forceActiveFocus()
    }

    Loader {
        id: timePickerLoader
        active: false
        sourceComponent: TimePickerDialog {
            property int entryId: -1
            onConfirmed: (hour, minute) => view.form.setReminderTime(entryId, hour, minute)
        }
    }
}
