# calendar: tests of this area.
mirelune_add_test(tst_month_calendar ${CMAKE_CURRENT_LIST_DIR}/tst_month_calendar.cpp)
mirelune_add_test(tst_calendar_screen ${CMAKE_CURRENT_LIST_DIR}/tst_calendar_screen.cpp)
mirelune_add_test(tst_calendar_qml ${CMAKE_CURRENT_LIST_DIR}/tst_calendar_qml.cpp)
if(TARGET mirelune-server)
  mirelune_add_test(tst_e2e_calendar ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_calendar.cpp)
  target_compile_definitions(tst_e2e_calendar PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(tst_e2e_calendar mirelune-server)
endif()
