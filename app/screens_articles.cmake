# articles: screens and widgets of this area (append sources, QML files and resources).
find_package(litehtml REQUIRED)
target_link_libraries(mirelune_app PRIVATE litehtml)
target_sources(mirelune_app PRIVATE
  widgets/html_document.h widgets/html_document.cpp
  widgets/html_view.h widgets/html_view.cpp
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
