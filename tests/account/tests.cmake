# account: sign-in, sign-up and reset screens, with the home shell they lead to.
mirelune_add_test(tst_account_screens ${CMAKE_CURRENT_LIST_DIR}/tst_account_screens.cpp)
mirelune_add_server_test(tst_e2e_account ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_account.cpp)
