# Reference server benchmark: the event list page with 10 000 events for one user.
if(TARGET mirelune_server_core)
  add_executable(mirelune_server_bench server_bench.cpp)
  target_link_libraries(mirelune_server_bench PRIVATE mirelune_server_core)
endif()
