# Transport, session, account operations, start-up and the credential store.
mirelune_add_test(tst_api_transport tst_api_transport.cpp)
mirelune_add_test(tst_auth_session tst_auth_session.cpp)
mirelune_add_test(tst_account_operations tst_account_operations.cpp)
