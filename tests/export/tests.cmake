# export: the calendar file read back by Python's icalendar against the reference server.
mirelune_add_server_test(tst_ics_export ${CMAKE_CURRENT_LIST_DIR}/tst_ics_export.cpp)
if(TARGET tst_ics_export)
  target_link_libraries(tst_ics_export PRIVATE mirelune_recurrence)
  target_compile_definitions(tst_ics_export PRIVATE
    MIRELUNE_HOST_BINARY="$<TARGET_FILE:mirelune>"
    MIRELUNE_ICS_READER="${CMAKE_CURRENT_LIST_DIR}/read_ics.py")
  add_dependencies(tst_ics_export mirelune)
endif()
