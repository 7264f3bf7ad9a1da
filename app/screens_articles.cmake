# articles: screens and widgets of this area (append sources, QML files and resources).

# The article renderer (litehtml, and gumbo, which parses for litehtml and for the renderer's
# gate) is a QML module of its own beside the library, imported only by the article body: the
# engine loads its plugin at the first article, so no other start maps or relocates them. Tests
# and benchmarks of the renderer link mirelune_html itself.
# litehtml and gumbo are linked in from their static archives, their symbols hidden: loaded late
# as shared libraries, each of litehtml's 3,500 symbol references would be looked up through every
# library of the start before its own.
find_package(litehtml REQUIRED)
find_library(GUMBO_STATIC NAMES libgumbo.a REQUIRED)
qt_add_library(mirelune_html SHARED
  html/html_gate.h html/html_gate.cpp
  html/html_document.h html/html_document.cpp
  html/html_view.h html/html_view.cpp)
target_include_directories(mirelune_html PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/html ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(mirelune_html PRIVATE QT_NO_CAST_FROM_ASCII)
set_target_properties(mirelune_html PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(mirelune_html PUBLIC Qt6::Quick PRIVATE litehtml-static ${GUMBO_STATIC})
target_link_options(mirelune_html PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic-functions)
qt_add_qml_module(mirelune_html
  URI Mirelune.Html
  VERSION 1.0
  RESOURCE_PREFIX /
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Mirelune/Html)
# Built with the library, so whatever builds a program that shows articles builds the module too.
add_dependencies(mirelune_app mirelune_htmlplugin)

target_sources(mirelune_app PRIVATE
  screens/article_list_state.h screens/article_list_state.cpp
  screens/article_detail_state.h screens/article_detail_state.cpp
  screens/feedback_screen.h screens/feedback_screen.cpp
)
list(APPEND MIRELUNE_QML_FILES
  screens/NewsListScreen.qml
  screens/AboutScreen.qml
  screens/TutorialDetailScreen.qml
  screens/NewsDetailScreen.qml
  screens/FeedbackScreen.qml
  widgets/TileTopBar.qml
  widgets/ArticleListView.qml
  widgets/ArticleCard.qml
  widgets/ArticleDetailBody.qml
)
