# events: tests of this area.
mirelune_add_test(tst_event_card ${CMAKE_CURRENT_LIST_DIR}/tst_event_card.cpp)
mirelune_add_test(tst_list_screen ${CMAKE_CURRENT_LIST_DIR}/tst_list_screen.cpp)
mirelune_add_test(tst_event_detail ${CMAKE_CURRENT_LIST_DIR}/tst_event_detail.cpp)
mirelune_add_test(tst_events_qml ${CMAKE_CURRENT_LIST_DIR}/tst_events_qml.cpp)
# Against the real reference server.
mirelune_add_server_test(tst_e2e_events ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_events.cpp)
