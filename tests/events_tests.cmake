# events: tests of this area.
mirelune_add_test(tst_event_card ${CMAKE_CURRENT_LIST_DIR}/tst_event_card.cpp)
