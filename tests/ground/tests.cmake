# The shared ground of the screens: the paged list model and the single-load state.
mirelune_add_test(tst_paged_list_model ${CMAKE_CURRENT_LIST_DIR}/tst_paged_list_model.cpp)
mirelune_add_test(tst_load_state ${CMAKE_CURRENT_LIST_DIR}/tst_load_state.cpp)
