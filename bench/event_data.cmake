# Event data: parsing a page of events, and lunar conversion.
if(TARGET mirelune_app)
  find_package(benchmark REQUIRED)
  add_executable(bench_event_data ${CMAKE_CURRENT_LIST_DIR}/bench_event_data.cpp)
  target_link_libraries(bench_event_data PRIVATE mirelune_app benchmark::benchmark)
endif()
