# calendar: the month calendar tab, its day list and month/year pickers.
mirelune_area(calendar
  SOURCES
    calendar_screen.h calendar_screen.cpp
    month_calendar_model.h month_calendar_model.cpp
  QML
    BottomSheet.qml
    CalendarEventCard.qml
    CalendarScreen.qml
    MonthCalendar.qml
    MonthPickerSheet.qml
    YearPickerSheet.qml
)
