# profile: tests of this area.
mirelune_add_test(tst_profile_screens ${CMAKE_CURRENT_LIST_DIR}/tst_profile_screens.cpp)
mirelune_add_test(tst_profile_qml ${CMAKE_CURRENT_LIST_DIR}/tst_profile_qml.cpp)
if(TARGET mirelune-server)
  mirelune_add_test(tst_e2e_profile ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_profile.cpp)
  target_compile_definitions(tst_e2e_profile PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(tst_e2e_profile mirelune-server)
endif()
