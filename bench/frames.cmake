# Frame times of the signed-in client against the reference server: a flick through the event list, tab switches.
if(TARGET mirelune_test_support AND TARGET mirelune-server)
  add_executable(frames_bench frames_bench.cpp)
  target_link_libraries(frames_bench PRIVATE mirelune_app mirelune_test_support)
  target_compile_definitions(frames_bench PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(frames_bench mirelune-server)
endif()
