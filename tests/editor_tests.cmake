# editor: tests of this area.
mirelune_add_test(tst_event_form tst_event_form.cpp)
mirelune_add_test(tst_editor_screens tst_editor_screens.cpp screen_test_support.h)
