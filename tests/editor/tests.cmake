# editor: tests of this area.
mirelune_add_test(tst_event_form ${CMAKE_CURRENT_LIST_DIR}/tst_event_form.cpp)
mirelune_add_test(tst_editor_screens ${CMAKE_CURRENT_LIST_DIR}/tst_editor_screens.cpp)
# Against the real reference server.
mirelune_add_server_test(tst_e2e_editor ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_editor.cpp)
