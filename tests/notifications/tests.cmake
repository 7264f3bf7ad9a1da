# notifications: due times, and the scheduler against a notification service on the test's bus.
mirelune_add_test(tst_notifications ${CMAKE_CURRENT_LIST_DIR}/tst_notifications.cpp)
target_link_libraries(tst_notifications PRIVATE Qt6::DBus)
