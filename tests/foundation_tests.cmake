# Transport, session, account operations, start-up and the credential store.
mirelune_add_test(tst_api_transport tst_api_transport.cpp)
