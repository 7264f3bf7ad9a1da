# editor: tests of this area.
mirelune_add_test(tst_event_form tst_event_form.cpp)
