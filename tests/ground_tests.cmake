# The shared ground of the screens: the paged list model and the single-load state.
mirelune_add_test(tst_paged_list_model tst_paged_list_model.cpp)
mirelune_add_test(tst_load_state tst_load_state.cpp)
