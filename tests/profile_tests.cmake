# profile: tests of this area.
mirelune_add_test(tst_profile_screens tst_profile_screens.cpp screen_test_support.h)
mirelune_add_test(tst_profile_qml tst_profile_qml.cpp screen_test_support.h)
