if(TARGET mirelune_app)
  add_executable(tab_switch_bench tab_switch_bench.cpp)
  target_link_libraries(tab_switch_bench PRIVATE mirelune_app)
endif()
