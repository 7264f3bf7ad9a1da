# Calendar tab: month paging by swipes and a selected day's list, against the reference server.
if(TARGET mirelune_app AND TARGET mirelune-server)
  add_executable(calendar_bench calendar_bench.cpp)
  target_include_directories(calendar_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(calendar_bench PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(calendar_bench mirelune-server)
  target_link_libraries(calendar_bench PRIVATE mirelune_app)
endif()
