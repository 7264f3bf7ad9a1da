# The floor links Qt Quick alone: what a Qt Quick program needs to show a line of text.
if(TARGET Qt6::Quick)
  # The client's font setup, compiled in rather than linked.
  set(floor_sources startup_floor.cpp first_frame.h ${CMAKE_SOURCE_DIR}/app/drawing/text_glyph.cpp)
  set(floor_includes ${CMAKE_SOURCE_DIR}/app/drawing ${CMAKE_BINARY_DIR}/app)
  qt_add_executable(startup_floor ${floor_sources})
  target_include_directories(startup_floor PRIVATE ${floor_includes})
  set_target_properties(startup_floor PROPERTIES AUTOMOC ON)
  qt_add_qml_module(startup_floor URI StartupFloor VERSION 1.0 RESOURCE_PREFIX / QML_FILES Floor.qml)
  target_link_libraries(startup_floor PRIVATE Qt6::Quick)

  # The same program showing a first screen's texts alone, in a module of its own so the floor's
  # registrations stay as they are.
  qt_add_executable(startup_texts ${floor_sources})
  target_include_directories(startup_texts PRIVATE ${floor_includes})
  set_target_properties(startup_texts PROPERTIES AUTOMOC ON)
  target_compile_definitions(startup_texts PRIVATE STARTUP_TEXTS)
  qt_add_qml_module(startup_texts URI StartupTexts VERSION 1.0 RESOURCE_PREFIX / QML_FILES SignInTexts.qml HomeTexts.qml)
  target_link_libraries(startup_texts PRIVATE Qt6::Quick)
endif()

if(TARGET mirelune_app)
  qt_add_executable(startup_bench startup_bench.cpp first_frame.h ${CMAKE_SOURCE_DIR}/host/main_app_window.cpp)
  target_include_directories(startup_bench PRIVATE ${CMAKE_SOURCE_DIR}/host)
  target_link_libraries(startup_bench PRIVATE mirelune_app)
endif()
