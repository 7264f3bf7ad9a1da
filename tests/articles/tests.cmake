# articles: tests of this area.
mirelune_add_test(tst_html_renderer ${CMAKE_CURRENT_LIST_DIR}/tst_html_renderer.cpp)
mirelune_add_test(tst_article_screens ${CMAKE_CURRENT_LIST_DIR}/tst_article_screens.cpp)
mirelune_add_test(tst_article_views ${CMAKE_CURRENT_LIST_DIR}/tst_article_views.cpp)
target_link_libraries(tst_html_renderer PRIVATE mirelune_html)
target_link_libraries(tst_article_views PRIVATE mirelune_html)
# Links the library alone, as the client does: the renderer comes as the QML module.
mirelune_add_test(tst_article_module ${CMAKE_CURRENT_LIST_DIR}/tst_article_module.cpp)
mirelune_add_server_test(tst_e2e_articles ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_articles.cpp)
if(TARGET tst_e2e_articles)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(tst_e2e_articles PRIVATE SQLite::SQLite3 mirelune_html)
endif()
