# Event editor: opening the add-event screen and its date picker; building the save body.
if(TARGET mirelune_app)
  find_package(benchmark REQUIRED)
  qt_add_executable(editor_bench editor_bench.cpp ${CMAKE_SOURCE_DIR}/host/main_app_window.cpp)
  target_include_directories(editor_bench PRIVATE ${CMAKE_SOURCE_DIR}/host)
  qt_add_resources(editor_bench editor_bench_qml PREFIX /bench FILES EmptyPage.qml)
  target_link_libraries(editor_bench PRIVATE mirelune_app benchmark::benchmark)
endif()

# Pictures of the editor's pickers (a tool, not a test: it only saves screenshots).
if(TARGET mirelune_test_support)
  qt_add_executable(editor_pictures editor_pictures.cpp)
  set_target_properties(editor_pictures PROPERTIES AUTOMOC ON)
  target_link_libraries(editor_pictures PRIVATE mirelune_app mirelune_test_support Qt6::Test)
endif()
