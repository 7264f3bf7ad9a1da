# editor: tests of this area.
mirelune_add_test(tst_event_form tst_event_form.cpp)
mirelune_add_test(tst_editor_screens tst_editor_screens.cpp screen_test_support.h)
# Against the real reference server, when it is part of the build.
if(TARGET mirelune-server)
  mirelune_add_test(tst_e2e_editor tst_e2e_editor.cpp)
  target_compile_definitions(tst_e2e_editor PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(tst_e2e_editor mirelune-server)
endif()
