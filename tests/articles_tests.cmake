# articles: tests of this area.
mirelune_add_test(tst_html_renderer tst_html_renderer.cpp)
mirelune_add_test(tst_article_screens tst_article_screens.cpp)
mirelune_add_test(tst_article_views tst_article_views.cpp)
