# profile: tests of this area.
mirelune_add_test(tst_profile_screens ${CMAKE_CURRENT_LIST_DIR}/tst_profile_screens.cpp)
mirelune_add_test(tst_profile_qml ${CMAKE_CURRENT_LIST_DIR}/tst_profile_qml.cpp)
mirelune_add_server_test(tst_e2e_profile ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_profile.cpp)
