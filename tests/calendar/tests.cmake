# calendar: tests of this area.
mirelune_add_test(tst_month_calendar ${CMAKE_CURRENT_LIST_DIR}/tst_month_calendar.cpp)
mirelune_add_test(tst_calendar_screen ${CMAKE_CURRENT_LIST_DIR}/tst_calendar_screen.cpp)
mirelune_add_test(tst_calendar_qml ${CMAKE_CURRENT_LIST_DIR}/tst_calendar_qml.cpp)
mirelune_add_server_test(tst_e2e_calendar ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_calendar.cpp)
