# events: tests of this area.
mirelune_add_test(tst_event_card ${CMAKE_CURRENT_LIST_DIR}/tst_event_card.cpp)
mirelune_add_test(tst_list_screen ${CMAKE_CURRENT_LIST_DIR}/tst_list_screen.cpp)
mirelune_add_test(tst_event_detail ${CMAKE_CURRENT_LIST_DIR}/tst_event_detail.cpp)
mirelune_add_test(tst_events_qml ${CMAKE_CURRENT_LIST_DIR}/tst_events_qml.cpp)
# Against the real reference server, when it is part of the build.
if(TARGET mirelune-server)
  mirelune_add_test(tst_e2e_events ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_events.cpp)
  target_compile_definitions(tst_e2e_events PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(tst_e2e_events mirelune-server)
endif()
