# editor: tests of this area.
mirelune_add_test(tst_event_form ${CMAKE_CURRENT_LIST_DIR}/tst_event_form.cpp)
mirelune_add_test(tst_editor_screens ${CMAKE_CURRENT_LIST_DIR}/tst_editor_screens.cpp)
# Against the real reference server, when it is part of the build.
if(TARGET mirelune-server)
  mirelune_add_test(tst_e2e_editor ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_editor.cpp)
  target_compile_definitions(tst_e2e_editor PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(tst_e2e_editor mirelune-server)
endif()
