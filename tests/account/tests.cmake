# account: sign-in, sign-up and reset screens, with the home shell they lead to.
mirelune_add_test(tst_account_screens ${CMAKE_CURRENT_LIST_DIR}/tst_account_screens.cpp)
if(TARGET mirelune-server)
  mirelune_add_test(tst_e2e_account ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_account.cpp)
  target_compile_definitions(tst_e2e_account PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(tst_e2e_account mirelune-server)
endif()
