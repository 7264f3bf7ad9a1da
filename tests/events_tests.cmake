# events: tests of this area.
mirelune_add_test(tst_event_card ${CMAKE_CURRENT_LIST_DIR}/tst_event_card.cpp)
mirelune_add_test(tst_list_screen ${CMAKE_CURRENT_LIST_DIR}/tst_list_screen.cpp ${CMAKE_CURRENT_LIST_DIR}/screen_test_support.h)
mirelune_add_test(tst_event_detail ${CMAKE_CURRENT_LIST_DIR}/tst_event_detail.cpp ${CMAKE_CURRENT_LIST_DIR}/screen_test_support.h)
mirelune_add_test(tst_events_qml ${CMAKE_CURRENT_LIST_DIR}/tst_events_qml.cpp ${CMAKE_CURRENT_LIST_DIR}/screen_test_support.h)
