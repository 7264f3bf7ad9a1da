# editor: screens and widgets of this area (append sources, QML files and resources).
target_sources(mirelune_app PRIVATE
  screens/event_form_entries.h screens/event_form_entries.cpp
  screens/event_form.h screens/event_form.cpp
  screens/lunar_form_dates.h screens/lunar_form_dates.cpp
  screens/date_picker_state.h screens/date_picker_state.cpp
  screens/add_event_screen.h screens/add_event_screen.cpp
  screens/edit_event_screen.h screens/edit_event_screen.cpp
)
list(APPEND MIRELUNE_QML_FILES
  screens/AddEventScreen.qml
  screens/EditEventScreen.qml
  widgets/EventFormView.qml
  widgets/PickerCombo.qml
  widgets/FocusFlickable.qml
  widgets/DialogButton.qml
  widgets/DatePickerDialog.qml
  widgets/TimePickerDialog.qml
)
