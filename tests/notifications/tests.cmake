# notifications: due times, and the scheduler against a notification service on the test's bus.
mirelune_add_test(tst_notifications ${CMAKE_CURRENT_LIST_DIR}/tst_notifications.cpp)
# Against the real reference server, when it is part of the build.
if(TARGET mirelune-server)
  mirelune_add_test(tst_e2e_notifications ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_notifications.cpp)
  target_compile_definitions(tst_e2e_notifications PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(tst_e2e_notifications mirelune-server)
endif()
# Each takes the notification service's name on the one session bus the run shares.
set_tests_properties(tst_notifications PROPERTIES RESOURCE_LOCK notification_service)
if(TARGET tst_e2e_notifications)
  set_tests_properties(tst_e2e_notifications PROPERTIES RESOURCE_LOCK notification_service)
endif()
