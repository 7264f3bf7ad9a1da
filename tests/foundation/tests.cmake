# Transport, session, account operations, start-up and the credential store.
mirelune_add_test(tst_api_transport ${CMAKE_CURRENT_LIST_DIR}/tst_api_transport.cpp)
mirelune_add_test(tst_auth_session ${CMAKE_CURRENT_LIST_DIR}/tst_auth_session.cpp)
mirelune_add_test(tst_account_operations ${CMAKE_CURRENT_LIST_DIR}/tst_account_operations.cpp)
mirelune_add_test(tst_broken_backend ${CMAKE_CURRENT_LIST_DIR}/tst_broken_backend.cpp)
mirelune_add_test(tst_console_mask ${CMAKE_CURRENT_LIST_DIR}/tst_console_mask.cpp)
mirelune_add_test(tst_shown_text ${CMAKE_CURRENT_LIST_DIR}/tst_shown_text.cpp)

# The keyring test runs three times: against the session's Secret Service (with secret-tool as
# the other program on it), with no bus at all, and on a bus of its own where it plays a Secret
# Service with a locked entry itself.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
add_executable(tst_keyring ${CMAKE_CURRENT_LIST_DIR}/tst_keyring.cpp)
target_link_libraries(tst_keyring PRIVATE mirelune_app Qt6::Test Qt6::DBus mirelune_test_support)
add_test(NAME tst_keyring COMMAND tst_keyring storesAndReloadsTheSession keepsOneEntryPerKey readsAndReplacesAnotherWritersEntry)
add_test(NAME tst_keyring_absent COMMAND tst_keyring loadsTheKeyringAtItsFirstUse withoutCredentialStoreTheTokenNeverReachesDisk)
add_test(NAME tst_keyring_odd_service COMMAND dbus-run-session -- $<TARGET_FILE:tst_keyring> oddServiceAnswers unansweredPromptHoldsBackNoSave)
set_tests_properties(tst_keyring tst_keyring_absent tst_keyring_odd_service PROPERTIES TIMEOUT 60
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Shanghai;LANG=C.UTF-8")
set_property(TEST tst_keyring_absent APPEND PROPERTY ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus")
mirelune_add_test(tst_startup ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp)
mirelune_add_test(tst_first_run ${CMAKE_CURRENT_LIST_DIR}/tst_first_run.cpp)

# Build settings: only https origins, or http on loopback with a port.
foreach(origin IN ITEMS "https://api.example.com" "https://api.example.com:8443" "http://127.0.0.1:8480"
                        "http://localhost:9000" "http://[::1]:8080")
  add_test(NAME "origin_accepted ${origin}" COMMAND ${CMAKE_COMMAND} -DORIGIN=${origin} -P ${CMAKE_CURRENT_LIST_DIR}/check_origin.cmake)
endforeach()
foreach(origin IN ITEMS "http://api.example.com" "http://192.168.1.2:80" "https://api.example.com/" "https://api.example.com/v1"
                        "ftp://127.0.0.1:21" "http://127.0.0.1" "http://127.0.0.1.evil.com:80" "")
  add_test(NAME "origin_refused '${origin}'" COMMAND ${CMAKE_COMMAND} -DORIGIN=${origin} -P ${CMAKE_CURRENT_LIST_DIR}/check_origin.cmake)
  set_tests_properties("origin_refused '${origin}'" PROPERTIES WILL_FAIL TRUE)
endforeach()
