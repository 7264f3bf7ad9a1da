# editor: adding and editing an event: the form, its lunar dates and the pickers.
mirelune_area(editor
  SOURCES
    add_event_screen.h add_event_screen.cpp
    date_picker_state.h date_picker_state.cpp
    edit_event_screen.h edit_event_screen.cpp
    event_form.h event_form.cpp
    event_form_entries.h event_form_entries.cpp
    lunar_form_dates.h lunar_form_dates.cpp
  QML
    AddEventScreen.qml
    DatePickerDialog.qml
    EditEventScreen.qml
    EventFormView.qml
    PickerCombo.qml
    TimePickerDialog.qml
)
