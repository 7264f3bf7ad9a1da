# Article rendering: litehtml beside Qt's rich text, and the strip paints of a scroll.
if(TARGET mirelune_app)
  add_executable(bench_html ${CMAKE_CURRENT_LIST_DIR}/bench_html.cpp)
  target_link_libraries(bench_html PRIVATE mirelune_app mirelune_html)
endif()
