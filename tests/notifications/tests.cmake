# notifications: due times, and the scheduler against a notification service on the test's bus.
mirelune_add_test(tst_notifications ${CMAKE_CURRENT_LIST_DIR}/tst_notifications.cpp)
# Against the real reference server.
mirelune_add_server_test(tst_e2e_notifications ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_notifications.cpp)
# Each takes the notification service's name on the one session bus the run shares.
set_tests_properties(tst_notifications PROPERTIES RESOURCE_LOCK notification_service)
if(TARGET tst_e2e_notifications)
  set_tests_properties(tst_e2e_notifications PROPERTIES RESOURCE_LOCK notification_service)
endif()
