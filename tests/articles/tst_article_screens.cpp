// The article lists, the article pages and the feedback form against the scripted peer.
#include "article_detail_state.h"
#include "article_list_state.h"
#include "console_capture.h"
#include "feedback_screen.h"
#include "messages.h"
#include "navigator.h"
#include "scripted_server.h"
#include "services.h"
#include "test_session.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A list page of the content site: count summaries from firstId, and "total" unless it is -1.
QByteArray listPage(int count, int firstId, int total)
{
    // Builds a list page of the content site. For example, listPage(2, 100, 3) gives summaries
    // with ids 100 and 101, titles made from those ids, and a total member of 3 after the list.
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + QStringLiteral(R"({"id":%1,"title":"文章%1","desc":"简介"})").arg(firstId + i).toUtf8();
    // A negative total leaves the member out, which is how later pages and the no-total rows are
    // answered.
    const QByteArray totalMember = total >= 0 ? ",\"total\":" + QByteArray::number(total) : QByteArray();
    return R"({"code":0,"msg":"ok","data":{"list":[)" + list + "]" + totalMember + "}}";
}

// Returns the value after page= in the request's query, taking the first such pair, or -1 if there
// is none. A value that does not parse gives 0 from toInt.
int pageOf(const RecordedRequest &r)
{
    for (const QByteArray &pair : r.query.split('&'))
        if (pair.startsWith("page="))
            return pair.mid(5).toInt();
    return -1;
}

// Page numbers of every list request the server recorded, in the order requestsTo gives them, so
// tests can compare exact sequences such as {1, 2, 2}.
QList<int> pagesAsked(const ScriptedServer &server)
{
    QList<int> pages;
    for (const RecordedRequest &r : server.requestsTo("/api/index/articleList/"))
        pages << pageOf(r);
    return pages;
}

} // namespace

// The scripted server outlives the tests. init clears it and builds a new TestSession and
// message-bar spy before each test function and each data row.
class ArticleScreensTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<QSignalSpy> bars; // message bars shown during the test

    // The text of the latest bar is the first argument of the last Messages::shown emission, or an
    // empty string when none has been shown.
    QString lastBar() const { return bars->isEmpty() ? QString() : bars->constLast().constFirst().toString(); }

    // Scrolls the list to its end (the view's numbers for a list of count cards).
    static void scrollToEnd(ArticleListState &state)
    {
        // Cards are taken as 84 high in a 600 viewport. Ten cards give content 840 and offset 240,
        // which is zero from the end; a shorter list clamps the offset to 0.
        const qreal height = 600, content = state.articles()->count() * 84.0;
        state.onScroll(std::max<qreal>(0, content - height), content, height);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    // Every warning fails the test. The spy is dropped before the session it was created under,
    // and the old session is destroyed before the new one is made, so two sessions never exist at
    // once.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        server.reset();
        bars.reset();
        session.reset();
        session = std::make_unique<TestSession>(server);
        bars = std::make_unique<QSignalSpy>(&Services::messages(), &Messages::shown);
    }

    // The category 1, 2 and 3 rows show which empty text each category gets. An empty list with
    // total 1 is still empty, while a site refusal or malformed data gives an error text whose
    // Exception prefixes nest.
    void listStates_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QByteArray>("firstPage");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");

        QTest::newRow("tutorials empty") << 2 << listPage(0, 1, 1) << "empty" << "暂无教程";
        QTest::newRow("news empty") << 3 << listPage(0, 1, 1) << "empty" << "暂无新闻";
        QTest::newRow("about without list") << 1 << QByteArray(R"({"code":0,"data":{}})") << "empty" << "暂无内容";
        QTest::newRow("a page of cards") << 2 << listPage(3, 1, 1) << "" << "";
        QTest::newRow("site refusal nests the failure text")
            << 2 << QByteArray(R"({"code":500,"msg":"服务维护中"})") << "error"
            << "Exception: 获取教程列表失败: Exception: 服务维护中";
        QTest::newRow("summary that is not an object") << 3 << QByteArray(R"({"code":0,"data":{"list":[1],"total":1}})")
                                                       << "error" << "Exception: 服务器返回的数据格式错误: 文章摘要不是对象";
        QTest::newRow("total that is not an integer")
            << 3 << QByteArray(R"({"code":0,"data":{"list":[],"total":"2"}})") << "error"
            << "Exception: 服务器返回的数据格式错误: total 不是整数";
    }

    void listStates()
    {
        QFETCH(int, category);
        QFETCH(QByteArray, firstPage);
        QFETCH(QString, mode);
        QFETCH(QString, text);

        server.on("GET", "/api/index/articleList/",
                  [firstPage](const RecordedRequest &) { return ScriptedResponse::json(200, firstPage); });
        ArticleListState state;
        state.setCategory(category);
        // The state already reports loading before reload is called.
        QCOMPARE(state.mode(), QStringLiteral("loading"));
        state.reload();
        QTRY_COMPARE(state.mode(), mode);
        if (mode == QLatin1String("empty"))
            QCOMPARE(state.emptyText(), text);
        if (mode == QLatin1String("error"))
            QCOMPARE(state.errorText(), text);
        const RecordedRequest first = server.requestsTo("/api/index/articleList/").value(0);
        // The first request asks page 1 with limit 10 for the category that was set.
        QCOMPARE(first.query, QStringLiteral("id=%1&page=1&limit=10").arg(category).toUtf8());
    }

    // Each page holds 10 cards and total acts as a page count. With total 3, the four scrolls ask
    // pages 2 and 3 and the last two ask nothing; without a total only page 1 is asked.
    void pagingFollowsTotal_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("pages");

        QTest::newRow("no total: one page") << -1 << QList<int>{1};
        QTest::newRow("total 1") << 1 << QList<int>{1};
        QTest::newRow("total 3: pages 2 and 3, then none") << 3 << QList<int>{1, 2, 3};
    }

    void pagingFollowsTotal()
    {
        QFETCH(int, total);
        QFETCH(QList<int>, pages);

        // Page p answers ids starting at p*100, so no two pages share ids.
        server.on("GET", "/api/index/articleList/", [total](const RecordedRequest &r) {
            const int page = pageOf(r);
            // Later pages leave "total" out: the previous one holds.
            return ScriptedResponse::json(200, listPage(10, page * 100, page == 1 ? total : -1));
        });
        ArticleListState state;
        state.reload();
        QTRY_COMPARE(state.articles()->count(), 10);
        // Four scrolls are more than any row needs, so the extra ones show that no page past total
        // is asked. Each scroll waits for loadingMore to clear before the next.
        for (int i = 0; i < 4; ++i) {
            scrollToEnd(state);
            QTRY_VERIFY(!state.loadingMore());
        }
        QCOMPARE(pagesAsked(server), pages);
        QCOMPARE(state.articles()->count(), 10 * int(pages.size()));
    }

    // More pages load only within 100 of the end. With content 840 and height 600, offset 139
    // leaves 101 and asks nothing, while offset 140 leaves exactly 100 and asks page 2.
    void scrollingFarFromTheEndAsksNothing()
    {
        server.on("GET", "/api/index/articleList/",
                  [](const RecordedRequest &r) { return ScriptedResponse::json(200, listPage(10, pageOf(r) * 100, 3)); });
        ArticleListState state;
        state.reload();
        QTRY_COMPARE(state.articles()->count(), 10);
        state.onScroll(0, 840, 600);   // 240 from the end
        state.onScroll(139, 840, 600); // 101 from the end
        QCOMPARE(pagesAsked(server), QList<int>{1});
        state.onScroll(140, 840, 600); // 100 from the end
        QTRY_COMPARE(pagesAsked(server), QList<int>({1, 2}));
    }

    void aFailedFurtherPageIsAskedAgainSilently()
    {
        // Captured by reference, so only the first page-2 request gets the 500 and the retry gets
        // cards.
        int failures = 1;
        server.on("GET", "/api/index/articleList/", [&failures](const RecordedRequest &r) {
            if (pageOf(r) == 2 && failures-- > 0)
                return ScriptedResponse::json(500, "<html>busy</html>");
            return ScriptedResponse::json(200, listPage(10, pageOf(r) * 100, 2));
        });
        ArticleListState state;
        state.reload();
        QTRY_COMPARE(state.articles()->count(), 10);
        scrollToEnd(state);
        QTRY_COMPARE(pagesAsked(server), QList<int>({1, 2}));
        QTRY_VERIFY(!state.loadingMore());
        // A failed further page keeps the list and leaves the mode empty. The next scroll to the
        // end asks page 2 again and adds its 10 cards.
        QCOMPARE(state.mode(), QString()); // the list stays, no error shown
        QCOMPARE(state.articles()->count(), 10);
        scrollToEnd(state);
        QTRY_COMPARE(state.articles()->count(), 20);
        QCOMPARE(pagesAsked(server), QList<int>({1, 2, 2}));
    }

    // Only the summary with integer id 7 can open. A string id, a missing id and 9.5 each make the
    // card unopenable and add a suffix to its accessible name, and open returns false without
    // navigating, so depth stays 1.
    void summariesWithoutAnIntegerIdDoNotOpen()
    {
        server.on("GET", "/api/index/articleList/", [](const RecordedRequest &) {
            return ScriptedResponse::json(
                200, R"({"code":0,"data":{"total":1,"list":[{"id":7,"title":"有编号"},{"id":"8","title":"字符编号","desc":""},{"title":"无编号","desc":null},{"id":9.5,"title":"小数编号"}]}})");
        });
        InstalledNavigator installed;
        Navigator &navigator = installed.navigator;
        navigator.start(QStringLiteral("/"));
        ArticleListState state;
        state.setCategory(ArticleListState::kNews);
        state.reload();
        QTRY_COMPARE(state.articles()->count(), 4);
        const auto first = state.articles()->itemAt<ArticleSummary>(0);
        QCOMPARE(first.accessibleName, QStringLiteral("有编号"));
        // A summary without desc gets an empty one.
        QVERIFY(first.desc.isEmpty());
        for (int row : {1, 2, 3}) {
            const auto s = state.articles()->itemAt<ArticleSummary>(row);
            QVERIFY(!s.openable);
            QCOMPARE(s.accessibleName, s.title + QStringLiteral("（无法打开）"));
            QVERIFY(!state.open(row));
        }
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(state.open(0));
        // The news category opens NewsDetailScreen.
        QCOMPARE(navigator.current(), QStringLiteral("NewsDetailScreen"));
    }

    // Content that is present, even as an empty string, shows content. Absent or null content and
    // null info show the empty mode, and a site refusal nests its message in the error text.
    void detailStates_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");

        QTest::newRow("content") << QByteArray(R"({"code":0,"data":{"info":{"content":"<h1>标题</h1><img src=x>"}}})")
                                 << "content" << "<h1>标题</h1><img src=x>";
        QTest::newRow("empty content: an empty card") << QByteArray(R"({"code":0,"data":{"info":{"content":""}}})")
                                                      << "content" << "";
        QTest::newRow("content absent") << QByteArray(R"({"code":0,"data":{"info":{"title":"t"}}})") << "empty" << "";
        QTest::newRow("content null") << QByteArray(R"({"code":0,"data":{"info":{"content":null}}})") << "empty" << "";
        QTest::newRow("info null") << QByteArray(R"({"code":0,"data":{"info":null}})") << "empty" << "";
        QTest::newRow("site refusal") << QByteArray(R"({"code":404,"msg":"文章不存在"})") << "error"
                                      << "Exception: 获取教程详情失败: Exception: 文章不存在";
    }

    void detailStates()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, mode);
        QFETCH(QString, text);

        server.on("GET", "/api/index/articleInfo/",
                  [answer](const RecordedRequest &) { return ScriptedResponse::json(200, answer); });
        ArticleDetailState state;
        state.setArticleId(42);
        state.reload();
        // The state is still loading right after reload, since the answer comes back
        // asynchronously.
        QCOMPARE(state.mode(), QStringLiteral("loading"));
        QTRY_COMPARE(state.mode(), mode);
        // Error rows compare errorText against the text column; the other rows compare content.
        QCOMPARE(mode == QLatin1String("error") ? state.errorText() : state.content(), text);
        QCOMPARE(server.requestsTo("/api/index/articleInfo/").value(0).query, QByteArray("id=42"));
    }

    // Content is trimmed and counted in characters. Four emoji are eight UTF-16 units yet still
    // count as four, under the minimum of five.
    void feedbackValidation_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");

        QTest::newRow("empty") << "" << "请输入反馈内容";
        QTest::newRow("blanks only") << "   \n\t " << "请输入反馈内容";
        QTest::newRow("four characters") << "  一二三四  " << "反馈内容至少 5 个字";
        QTest::newRow("five characters") << "一二三四五" << "";
        QTest::newRow("emoji count as one each") << "😀😀😀😀" << "反馈内容至少 5 个字";
    }

    void feedbackValidation()
    {
        QFETCH(QString, content);
        QFETCH(QString, message);

        FeedbackScreenState form;
        form.setContent(content);
        // validate returns true exactly when the row expects no message.
        QCOMPARE(form.validate(), message.isEmpty());
        QCOMPARE(form.contentError(), message);
        if (!message.isEmpty()) {
            form.submit();
            // Lets queued events run, so an invalid submit would have reached the server if it had
            // sent anything.
            QTest::qWait(0);
            QVERIFY(server.requests().isEmpty());
        }
    }

    // The counter turns red from 450 up, and pasted text beyond 500 is cut to 500.
    void feedbackCounterAndLimit_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("red");

        QTest::newRow("449") << 449 << 449 << false;
        QTest::newRow("450") << 450 << 450 << true;
        QTest::newRow("500") << 500 << 500 << true;
        QTest::newRow("pasted 650") << 650 << 500 << true;
    }

    void feedbackCounterAndLimit()
    {
        QFETCH(int, typed);
        QFETCH(int, kept);
        QFETCH(bool, red);

        FeedbackScreenState form;
        // Repeats one character that is a single UTF-16 unit, so size and character count agree.
        form.setContent(QString(typed, QChar(0x5B57)));
        QCOMPARE(form.content().size(), kept);
        QCOMPARE(form.counterText(), QStringLiteral("%1 / 500").arg(kept));
        QCOMPARE(form.counterColor() == QColor(0xF4, 0x43, 0x36), red);
        // A character beyond the limit is refused.
        form.setContent(form.content() + QStringLiteral("多"));
        // After one more character, 449 becomes 450, while at 500 the length stays 500.
        QCOMPARE(form.contentLength(), std::min(kept + 1, 500));
    }

    void feedbackSendsOnceAndEmptiesOnlyOnSuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bar");

        QTest::newRow("accepted") << 200 << "反馈提交成功，感谢您的建议！";
        QTest::newRow("refused") << 500 << "提交反馈失败: 请求失败: 500";
    }

    // The 50 ms delay keeps the first request running while the second press arrives, and only one
    // request may go out. The body carries the trimmed content, and a blank contact is sent as
    // null.
    void feedbackSendsOnceAndEmptiesOnlyOnSuccess()
    {
        QFETCH(int, status);
        QFETCH(QString, bar);

        signInThrough(server);
        server.on("POST", "/api/feedback", [status](const RecordedRequest &) {
            ScriptedResponse r = ScriptedResponse::json(status, status == 200 ? R"({"data":{"id":1}})" : R"({})");
            r.delayMs = 50;
            return r;
        });
        FeedbackScreenState form;
        QCOMPARE(form.selectedType(), QStringLiteral("suggestion"));
        form.setContent(QStringLiteral("  打开日历时很慢  "));
        form.setContact(QStringLiteral("   "));
        form.submit();
        form.submit(); // a second press while the first runs
        QVERIFY(form.submitting());
        QTRY_VERIFY(!form.submitting());
        const QList<RecordedRequest> sent = server.requestsTo("/api/feedback");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body, QByteArray(R"({"type":"suggestion","content":"打开日历时很慢","contact":null})"));
        QCOMPARE(lastBar(), bar);
        // Only success empties the content, the contact and the counter. A failure leaves the raw
        // text, spaces included, and both cases keep the chosen type.
        if (status == 200) {
            QCOMPARE(form.content(), QString());
            QCOMPARE(form.contact(), QString());
            QCOMPARE(form.counterText(), QStringLiteral("0 / 500"));
        } else {
            QCOMPARE(form.content(), QStringLiteral("  打开日历时很慢  "));
            QCOMPARE(form.contact(), QStringLiteral("   "));
        }
        QCOMPARE(form.selectedType(), QStringLiteral("suggestion"));
    }

    // An unknown type is ignored, the chosen one is marked in its accessible name at index 1, and
    // the contact is sent trimmed.
    void feedbackSendsTheChosenTypeAndTrimmedContact()
    {
        signInThrough(server);
        server.on("POST", "/api/feedback", [](const RecordedRequest &) { return ScriptedResponse::json(200, "{}"); });
        FeedbackScreenState form;
        form.setSelectedType(QStringLiteral("nonsense")); // not a type: ignored
        form.setSelectedType(QStringLiteral("bug"));
        QCOMPARE(form.types().at(1).toMap().value(QStringLiteral("accessibleName")).toString(),
                 QStringLiteral("Bug 反馈，已选中"));
        form.setContent(QStringLiteral("闪退了五次"));
        form.setContact(QStringLiteral(" a@example.com "));
        form.submit();
        QTRY_VERIFY(!form.submitting());
        QCOMPARE(server.requestsTo("/api/feedback").value(0).body,
                 QByteArray(R"({"type":"bug","content":"闪退了五次","contact":"a@example.com"})"));
    }
};

QTEST_MAIN(ArticleScreensTest)
#include "tst_article_screens.moc"
