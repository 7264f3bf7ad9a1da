# Event list: a page's answer to cards on screen, flicking through 500 cards, memory.
if(TARGET mirelune_app)
  qt_add_executable(events_bench ${CMAKE_CURRENT_LIST_DIR}/events_bench.cpp)
  qt_add_resources(events_bench events_bench_qml PREFIX /bench FILES EventListBench.qml)
  target_link_libraries(events_bench PRIVATE mirelune_app)
endif()
