// Articles and feedback against the real reference server: the tutorial tab pages to its second
// page, an article renders, the news and about lists open their texts, and feedback is stored.
#include "article_detail_state.h"
#include "article_list_state.h"
#include "console_capture.h"
#include "demo_session.h"
#include "feedback_screen.h"
#include "html_document.h"
#include "reference_server.h"
#include "test_session.h"

#include <QTest>
#include <sqlite3.h>

// Starts one ReferenceServer and a demo session for all tests. The tests drive list, detail and
// form state objects directly, without a view. A failed start stops initTestCase, so no test runs.
class EndToEndArticlesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<InstalledNavigator> navigator;

    // Loads an article as its page does and lays it out at the card's width.
    void render(qint64 id, HtmlDocument &doc)
    {
        // Loads the article through the same state object its page uses.
        ArticleDetailState detail;
        detail.setArticleId(id);
        detail.reload();
        // The mode leaves "loading" whether the request succeeds or fails. The next check then
        // demands content rather than an error.
        QTRY_VERIFY_WITH_TIMEOUT(detail.mode() != QLatin1String("loading"), 10000);
        QCOMPARE(detail.mode(), QStringLiteral("content"));
        doc.setHtml(detail.content());
        // 328 is the layout width. A height above 100 shows that real content was laid out.
        QVERIFY(doc.layout(328) > 100);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        QVERIFY(server->started());
        session = demoSession(*server);
        navigator = std::make_unique<InstalledNavigator>();
        // The navigator must be started, because open() on the lists below pushes detail screens
        // onto it.
        navigator->navigator.start(QStringLiteral("/"));
        QVERIFY(Services::auth().isLoggedIn());
    }

    // Teardown runs in the reverse of the creation order: navigator, session, then server.
    void cleanupTestCase()
    {
        navigator.reset();
        session.reset();
        server.reset();
    }

    void tutorialsPageAndAnArticleRenders()
    {
        ArticleListState tutorials;
        tutorials.reload();
        // The first page holds exactly 10 articles.
        QTRY_COMPARE_WITH_TIMEOUT(tutorials.articles()->count(), 10, 10000);
        // Scrolling close to the bottom loads the next page, so the count must rise above 10.
        tutorials.onScroll(900, 1000, 600);
        QTRY_VERIFY_WITH_TIMEOUT(tutorials.articles()->count() > 10, 10000);
        const int all = tutorials.articles()->count();
        tutorials.onScroll(10000, 10000, 600); // the last page: nothing more is asked
        // Waits a fixed 100 ms because the claim is that nothing arrives; a polling check would
        // pass at once.
        QTest::qWait(100);
        QCOMPARE(tutorials.articles()->count(), all);

        // The long one: headings, lists and a link.
        int longest = -1;
        for (int row = 0; row < all; ++row)
            if (tutorials.articles()->itemAt<ArticleSummary>(row).title == QStringLiteral("常见问题大全"))
                longest = row;
        QVERIFY(longest >= 0);
        QVERIFY(tutorials.open(longest));
        // open() has already pushed the detail screen, since this comparison does not poll.
        QCOMPARE(navigator->navigator.current(), QStringLiteral("TutorialDetailScreen"));
        HtmlDocument doc;
        render(tutorials.articles()->itemAt<ArticleSummary>(longest).articleId, doc);
        QVERIFY(doc.boxes(QStringLiteral("h1")).size() == 1);
        QVERIFY(doc.boxes(QStringLiteral("h2")).size() >= 4);
        QVERIFY(doc.boxes(QStringLiteral("li")).size() >= 8);
        QVERIFY(doc.height() > 2000);
        bool linked = false;
        // At least one run must carry the link colour, meaning the article's link was styled as a
        // link.
        for (const auto &run : doc.runs())
            linked = linked || run.color == QColor(0x25, 0x75, 0xFC);
        QVERIFY(linked);
        QVERIFY(doc.plainText().startsWith(QStringLiteral("常见问题大全\n")));
    }

    void newsAndAboutOpenTheirTexts_data()
    {
        // atLeast is the number of articles the category must end up listing.
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("news") << int(ArticleListState::kNews) << 12;
        QTest::newRow("about") << int(ArticleListState::kAbout) << 3;
    }

    void newsAndAboutOpenTheirTexts()
    {
        QFETCH(int, category);
        QFETCH(int, atLeast);
        ArticleListState list;
        list.setCategory(category);
        list.reload();
        // A page holds 10 articles, so the first wait is for min(atLeast, 10): 12 gives 10, and 3
        // gives 3.
        QTRY_VERIFY_WITH_TIMEOUT(list.articles()->count() >= std::min(atLeast, 10), 10000);
        // Only news, with 12 articles, needs a second page, so only that row scrolls.
        if (atLeast > 10) {
            list.onScroll(900, 1000, 600);
            QTRY_VERIFY_WITH_TIMEOUT(list.articles()->count() >= atLeast, 10000);
        }
        QVERIFY(list.open(0));
        QCOMPARE(navigator->navigator.current(), QStringLiteral("NewsDetailScreen"));
        HtmlDocument doc;
        render(list.articles()->itemAt<ArticleSummary>(0).articleId, doc);
        // The rendered text must begin with the title shown in the list.
        QVERIFY(doc.plainText().startsWith(list.articles()->itemAt<ArticleSummary>(0).title));
    }

    void feedbackIsStoredByTheServer()
    {
        FeedbackScreenState form;
        form.setSelectedType(QStringLiteral("bug"));
        // The stored content is checked below without the surrounding spaces given here.
        form.setContent(QStringLiteral("  日历页切换月份时偶尔卡顿  "));
        // A contact of only spaces must be stored as NULL, which column 2 checks.
        form.setContact(QStringLiteral("  "));
        form.submit();
        QTRY_VERIFY_WITH_TIMEOUT(!form.submitting(), 10000);
        QCOMPARE(form.content(), QString()); // emptied: the server took it

        sqlite3 *db = nullptr;
        const QByteArray path = (server->dataDir() + QStringLiteral("/mirelune.db")).toUtf8();
        // Opens the server's own database file read-only, straight from its data directory.
        QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *row = nullptr;
        // The newest row by id is the one just submitted. "contact IS NULL" yields 1 or 0.
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT type, content, contact IS NULL FROM feedback ORDER BY id DESC LIMIT 1",
                                    -1, &row, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(row), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 0))), QStringLiteral("bug"));
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 1))),
                 QStringLiteral("日历页切换月份时偶尔卡顿"));
        QCOMPARE(sqlite3_column_int(row, 2), 1);
        // The statement is finalized before the database is closed.
        sqlite3_finalize(row);
        sqlite3_close(db);
    }
};

QTEST_MAIN(EndToEndArticlesTest)
#include "tst_e2e_articles.moc"
