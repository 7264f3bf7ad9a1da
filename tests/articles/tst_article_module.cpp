// The article renderer is a QML module beside the library, loaded by the engine at the first
// article: a program that links the library alone, as the client does, starts without litehtml
// and still finds the module and renders an article. The other article tests link the renderer
// themselves, so they never go this way.
#include "accessible_items.h"
#include "window_input.h"
#include "mapped_files.h"
#include "navigator.h"
#include "scripted_server.h"
#include "services.h"
#include "test_session.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// litehtml and gumbo are linked into the module's library; as shared libraries they would show too.
const char *const kRenderer[] = {"libmirelune_html", "liblitehtml", "libgumbo"};

} // namespace

class ArticleModuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void rendererLoadsAtTheFirstArticle()
    {
        ScriptedServer server;
        server.on("GET", "/api/index/articleList/", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"code":0,"data":{"total":1,"list":[{"id":1,"title":"文章1"}]}})");
        });
        server.on("GET", "/api/index/articleInfo/", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, "{\"code\":0,\"data\":{\"info\":{\"content\":"
                                               "\"<h1>第一篇</h1><p>正文</p><ul><li>一</li></ul>\"}}}");
        });
        TestSession session(server);
        InstalledNavigator navigator;
        const std::unique_ptr<QQuickView> view = WindowInput::showRoot();
        QVERIFY(view);
        navigator->start(QStringLiteral("/"));
        navigator->pushScreen(QStringLiteral("TutorialListScreen"));
        QTRY_VERIFY(A11y::lastShownNamed(view->contentItem(), QStringLiteral("文章1")));
        for (const char *library : kRenderer)
            QVERIFY2(!mapped(library), library);

        QVERIFY(WindowInput::click(view.get(), A11y::lastShownNamed(view->contentItem(), QStringLiteral("文章1"))));
        QTRY_COMPARE(navigator->current(), QStringLiteral("TutorialDetailScreen"));
        QQuickItem *html = nullptr;
        QTRY_VERIFY((html = view->contentItem()->findChild<QQuickItem *>(QStringLiteral("articleHtml")))
                    && html->isVisible() && html->property("documentHeight").toInt() > 60);
        QCOMPARE(html->property("plainText").toString(), QStringLiteral("第一篇\n正文\n一"));
        QVERIFY(mapped(kRenderer[0]));
    }
};

QTEST_MAIN(ArticleModuleTest)
#include "tst_article_module.moc"
