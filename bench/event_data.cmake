# Event data: parsing a page of events, and lunar conversion.
if(TARGET mirelune_app)
  find_package(benchmark REQUIRED)
  add_executable(bench_event_data ${CMAKE_CURRENT_LIST_DIR}/bench_event_data.cpp)
  target_link_libraries(bench_event_data PRIVATE mirelune_app benchmark::benchmark)
endif()

# The largest answer each endpoint accepts: time on the UI thread (a timed executable).
if(TARGET mirelune_app)
  add_executable(answer_limits_bench ${CMAKE_CURRENT_LIST_DIR}/answer_limits_bench.cpp)
  target_link_libraries(answer_limits_bench PRIVATE mirelune_app)
endif()

# Bytes of a 10-event page to records, and of an article list page to summaries, beside an older
# build of the same benchmark (read_path/build-baseline.sh).
if(TARGET mirelune_app)
  add_executable(read_path_bench ${CMAKE_CURRENT_LIST_DIR}/read_path_bench.cpp)
  target_compile_definitions(read_path_bench PRIVATE MIRELUNE_READ_PATH_PAGE="${CMAKE_CURRENT_LIST_DIR}/read_path/events_page.json"
                                                     MIRELUNE_READ_PATH_ARTICLES="${CMAKE_CURRENT_LIST_DIR}/read_path/articles_page.json")
  target_link_libraries(read_path_bench PRIVATE mirelune_app)
endif()
