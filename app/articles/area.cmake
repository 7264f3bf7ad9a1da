# articles: news, tutorials, about and feedback; the renderer is html/, a module of its own.
mirelune_area(articles
  SOURCES
    article_detail_state.h article_detail_state.cpp
    article_list_state.h article_list_state.cpp
    feedback_screen.h feedback_screen.cpp
  QML
    AboutScreen.qml
    ArticleCard.qml
    ArticleDetailBody.qml
    ArticleListView.qml
    FeedbackScreen.qml
    NewsDetailScreen.qml
    NewsListScreen.qml
    TileTopBar.qml
    TutorialDetailScreen.qml
    TutorialListScreen.qml
)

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
  articles/html/html_gate.h articles/html/html_gate.cpp
  articles/html/html_document.h articles/html/html_document.cpp
  articles/html/html_view.h articles/html/html_view.cpp)
target_include_directories(mirelune_html PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/articles/html ${CMAKE_CURRENT_BINARY_DIR})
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

