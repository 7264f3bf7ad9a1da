import QtQuick
import QtQuick.Dialogs

// Where the calendar file goes: the desktop's save dialog, or Qt's own where there is none.
FileDialog {
    title: "导出到日历"
    fileMode: FileDialog.SaveFile
    nameFilters: ["iCalendar 文件 (*.ics)"]
    defaultSuffix: "ics"
    acceptLabel: "导出"
    rejectLabel: "取消"
}
