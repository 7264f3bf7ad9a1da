# calendar: screens and widgets of this area (append sources, QML files and resources).
target_sources(mirelune_app PRIVATE
  widgets/month_calendar_model.h widgets/month_calendar_model.cpp
  screens/calendar_screen.h screens/calendar_screen.cpp
)
list(APPEND MIRELUNE_QML_FILES
  widgets/MonthCalendar.qml
  widgets/CalendarEventCard.qml
  widgets/BottomSheet.qml
  widgets/MonthPickerSheet.qml
  widgets/YearPickerSheet.qml
)
