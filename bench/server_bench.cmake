# Reference server benchmark: list, mixed traffic, slow clients and calendar against the executable.
if(TARGET mirelune-server)
  add_executable(mirelune_server_bench server_bench.cpp)
  target_link_libraries(mirelune_server_bench PRIVATE mirelune_server_core) # for httplib and JSON
  target_compile_definitions(mirelune_server_bench PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(mirelune_server_bench mirelune-server)
endif()

# Reminder dispatch: a backlog of due reminders against its one-transaction floor, both stores.
if(TARGET mirelune-server)
  add_executable(mirelune_dispatch_bench dispatch_bench.cpp)
  target_link_libraries(mirelune_dispatch_bench PRIVATE mirelune_server_core)
  target_compile_options(mirelune_dispatch_bench PRIVATE -Wall -Wextra)
  target_compile_definitions(mirelune_dispatch_bench PRIVATE MIRELUNE_SERVER_BINARY="$<TARGET_FILE:mirelune-server>")
  add_dependencies(mirelune_dispatch_bench mirelune-server)
endif()
