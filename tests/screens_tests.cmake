# Account screens, the home shell and the shared widgets.
mirelune_add_test(tst_account_screens tst_account_screens.cpp screen_test_support.h)
mirelune_add_test(tst_screens_qml tst_screens_qml.cpp screen_test_support.h)
