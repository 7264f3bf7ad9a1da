# profile: tests of this area.
mirelune_add_test(tst_profile_screens tst_profile_screens.cpp screen_test_support.h)
mirelune_add_test(tst_profile_qml tst_profile_qml.cpp screen_test_support.h)
if(TARGET mirelune-server)
  mirelune_add_test(tst_e2e_profile tst_e2e_profile.cpp)
  target_compile_definitions(tst_e2e_profile PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(tst_e2e_profile mirelune-server)
endif()
