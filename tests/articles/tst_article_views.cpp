// The article and feedback views as a user meets them: the real root, controls found by their
// accessible names, keyboard and mouse input, any QML warning a failure.
#include "accessible_items.h"
#include "window_input.h"
#include "console_capture.h"
#include "html_view.h"
#include "main.h"
#include "messages.h"
#include "navigator.h"
#include "scripted_server.h"
#include "services.h"
#include "test_session.h"

#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a list response with count entries whose ids run from 1 to count and whose titles are 文章
// followed by the id. Only entry 1 gets a non-empty desc. The comma goes before every entry except
// the first. For count 3 the list holds ids 1, 2 and 3. For count 0 it is empty, which the reload
// test uses to reach the empty state.
QByteArray listAnswer(int count)
{
    QByteArray list;
    for (int i = 1; i <= count; ++i)
        list += (i > 1 ? "," : "") + QStringLiteral(R"({"id":%1,"title":"文章%1","desc":"%2"})")
                                         .arg(i)
                                         .arg(i == 1 ? QStringLiteral("第一篇的简介") : QString())
                                         .toUtf8();
    // The total field stays 1 whatever count is, so the views under test are not checked against
    // it.
    return R"({"code":0,"data":{"total":1,"list":[)" + list + "]}}";
}

// Article reply whose info.content is HTML with an h1, a paragraph holding a link, a bulleted
// list, an h2 and an ordered list. The tutorial detail test checks that its plain text begins with
// the h1 line and then the paragraph.
const QByteArray kArticle = "{\"code\":0,\"data\":{\"info\":{\"content\":\"<h1>第一篇</h1><p>正文有"
                            "<a href='https://example.com'>链接</a>。</p><ul><li>一</li><li>二</li></ul>"
                            "<h2>小节</h2><ol><li>步骤</li></ol>\"}}}";

} // namespace

// Drives the real root view against a scripted server. Each test function gets a fresh session,
// navigator, message spy and view from init(). closeView() tears them down in a fixed order.
class ArticleViewsTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    // Recreated in init() around the long-lived server field, so each test starts with its own
    // session.
    std::unique_ptr<TestSession> session;
    std::unique_ptr<InstalledNavigator> installedNavigator;
    std::unique_ptr<QQuickView> view;
    // Records every Messages::shown emission. lastBar() reads the first argument of the most
    // recent one.
    std::unique_ptr<QSignalSpy> bars;

    // Returns an empty string while nothing has been shown, so an early comparison fails cleanly
    // instead of reading an empty spy.
    QString lastBar() const { return bars->isEmpty() ? QString() : bars->constLast().constFirst().toString(); }

    // The view goes first: its singletons are the services below it.
    void closeView()
    {
        // The spy goes before everything else, so nothing emitted during teardown reaches it.
        bars.reset();
        view.reset();
        installedNavigator.reset();
        // The session goes last, in the reverse of the order init() creates these objects.
        session.reset();
    }

    // The tests treat a null result as "not shown yet" and poll it with QTRY_VERIFY until the
    // control appears.
    QQuickItem *find(const QString &name) const { return A11y::lastShownNamed(view->contentItem(), name); }
    // Every caller wraps this in QVERIFY, so a control that cannot be found or clicked fails the
    // test.
    bool click(const QString &name) { return WindowInput::click(view.get(), find(name)); }
    // Tab until the named control has the focus; false after too many presses.
    bool tabTo(const QString &name)
    {
        // The lambda looks the control up again after each press, so an item recreated while focus
        // moves is still found. 30 is the press limit.
        return WindowInput::tabTo(view.get(), [this, name] { return find(name); }, 30);
    }
    void typeText(const char *text)
    {
        // Sends each byte as its own key click, so it suits plain ASCII text such as letters and
        // digits only.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(view.get(), *c);
    }
    void shot(const QString &name) { WindowInput::shot(view.get(), name, 400); }
    Navigator *navigator() const { return Services::navigator(); }
    void open(const QString &screen)
    {
        // Every open starts from "/" before pushing. Leaving the pushed screen with Escape
        // therefore lands on whatever "/" shows, which the news test expects to be HomeScreen.
        navigator()->start(QStringLiteral("/"));
        navigator()->pushScreen(screen);
        // The comparison polls, so a push that settles after this call still passes within the
        // default timeout.
        QTRY_COMPARE(navigator()->current(), screen);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run, before any init() starts failing tests on warnings.
        ConsoleCapture::install();
    }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // Both resets come before anything new is built, so handlers and objects left by the
        // previous test never reach this one.
        server.reset();
        closeView();
        // The session is built on this test's server before the navigator, the spy and the view.
        session = std::make_unique<TestSession>(server);
        installedNavigator = std::make_unique<InstalledNavigator>();
        // The spy is connected before the view is shown, so messages raised while the root loads
        // are captured as well.
        bars = std::make_unique<QSignalSpy>(&Services::messages(), &Messages::shown);
        // MIRELUNE_SHOT_HEIGHT changes only the height: a value of 1200 gives 400×1200, and an
        // unset variable gives 400×800. The width stays 400, which feedbackFitsANarrowWindow
        // depends on.
        view = WindowInput::showRoot(qEnvironmentVariableIsSet("MIRELUNE_SHOT_HEIGHT")
                                         ? QSize(400, qEnvironmentVariableIntValue("MIRELUNE_SHOT_HEIGHT"))
                                         : QSize(400, 800));
        // Stops here on a null view, so the helpers above never dereference it.
        QVERIFY(view);
    }

    void cleanupTestCase() { closeView(); }

    void tutorialCardOpensByKeyboardAndEscLeaves()
    {
        // Both endpoints answer every request the same way. The detail therefore loads whatever id
        // is asked for, and the id is checked from the recorded request instead.
        server.on("GET", "/api/index/articleList/",
                  [](const RecordedRequest &) { return ScriptedResponse::json(200, listAnswer(3)); });
        server.on("GET", "/api/index/articleInfo/",
                  [](const RecordedRequest &) { return ScriptedResponse::json(200, kArticle); });
        open(QStringLiteral("TutorialListScreen"));
        QTRY_VERIFY(find(QStringLiteral("文章1")));
        QVERIFY(find(QStringLiteral("文章3")));
        shot(QStringLiteral("tutorial-list"));
        // 文章2 is the second card, so pressing Return on it must request id 2, as the query check
        // below confirms.
        QVERIFY(tabTo(QStringLiteral("文章2")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(navigator()->current(), QStringLiteral("TutorialDetailScreen"));
        // value(0) yields an empty request until one is recorded, so the check keeps polling
        // instead of failing on an empty list.
        QTRY_COMPARE(server.requestsTo("/api/index/articleInfo/").value(0).query, QByteArray("id=2"));
        auto *html = view->contentItem()->findChild<HtmlView *>(QStringLiteral("articleHtml"));
        // A document height above 100 shows that layout has finished with real content, not just a
        // visible empty item.
        QTRY_VERIFY(html && html->isVisible() && html->documentHeight() > 100);
        // The h1 and the paragraph become separate lines, while the link text stays inline within
        // its paragraph.
        QVERIFY(html->plainText().startsWith(QStringLiteral("第一篇\n正文有链接。")));
        QVERIFY(find(QStringLiteral("返回")));
        QVERIFY(find(QStringLiteral("文章2"))); // the bar's title
        shot(QStringLiteral("tutorial-detail"));
        // Ctrl+A and Ctrl+C copy the article's text.
        QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(html->selectedText(), html->plainText());
        // Escape goes back one screen, to the list that pushed the detail.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(navigator()->current(), QStringLiteral("TutorialListScreen"));
    }

    // Each row gives the screen to push and the title its bar must show.
    void newsAndAboutOpenInTheNewsPage_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::newRow("news") << "NewsListScreen" << "消息中心";
        QTest::newRow("about") << "AboutScreen" << "关于我们";
    }

    void newsAndAboutOpenInTheNewsPage()
    {
        QFETCH(QString, screen);
        QFETCH(QString, title);
        server.on("GET", "/api/index/articleList/",
                  [](const RecordedRequest &) { return ScriptedResponse::json(200, listAnswer(2)); });
        server.on("GET", "/api/index/articleInfo/",
                  [](const RecordedRequest &) { return ScriptedResponse::json(200, kArticle); });
        open(screen);
        QTRY_VERIFY(find(QStringLiteral("文章1")));
        QVERIFY(find(title));
        QVERIFY(find(QStringLiteral("返回")));
        // Each list gets its own shot name, while the detail shot below shares one name for both
        // rows.
        shot(screen == QLatin1String("AboutScreen") ? QStringLiteral("about-list") : QStringLiteral("news-list"));
        QVERIFY(click(QStringLiteral("文章1")));
        // Both lists open their articles on the same detail screen.
        QTRY_COMPARE(navigator()->current(), QStringLiteral("NewsDetailScreen"));
        auto *html = view->contentItem()->findChild<HtmlView *>(QStringLiteral("articleHtml"));
        QTRY_VERIFY(html && html->isVisible() && html->documentHeight() > 100);
        shot(QStringLiteral("news-detail"));
        // The on-screen back button returns to the list, and Escape then leaves the list for the
        // screen that "/" leads to.
        QVERIFY(click(QStringLiteral("返回")));
        QTRY_COMPARE(navigator()->current(), screen);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(navigator()->current(), QStringLiteral("HomeScreen"));
    }

    void listFailureOffersAReload()
    {
        // Counts requests so that only the first one fails. The lambda captures calls by
        // reference, and calls lives until the test ends.
        int calls = 0;
        server.on("GET", "/api/index/articleList/", [&calls](const RecordedRequest &) {
            // The failure is an HTTP 200 whose body carries code 503 and a message. The second and
            // later calls return an empty list.
            return ++calls == 1 ? ScriptedResponse::json(200, R"({"code":503,"msg":"服务维护中"})")
                                : ScriptedResponse::json(200, listAnswer(0));
        });
        open(QStringLiteral("NewsListScreen"));
        QTRY_VERIFY(find(QStringLiteral("加载失败")));
        // The whole error chain appears as a single accessible text, with the server's message at
        // its end.
        QVERIFY(find(QStringLiteral("Exception: 获取教程列表失败: Exception: 服务维护中")));
        shot(QStringLiteral("news-error"));
        QVERIFY(click(QStringLiteral("重新加载")));
        // After the reload, the empty list shows its empty-state text in place of the error.
        QTRY_VERIFY(find(QStringLiteral("暂无新闻")));
    }

    void feedbackByKeyboard()
    {
        signInThrough(server);
        server.on("POST", "/api/feedback", [](const RecordedRequest &) { return ScriptedResponse::json(200, "{}"); });
        open(QStringLiteral("FeedbackScreen"));
        // Each tile's accessible name carries its label and its selection state, so finding a
        // changed name proves the state changed.
        QTRY_VERIFY(find(QStringLiteral("功能建议，已选中")));
        QVERIFY(tabTo(QStringLiteral("投诉，未选中")));
        // Space toggles the focused tile. The previously selected tile must then report
        // unselected, so only one type is selected at a time.
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_VERIFY(find(QStringLiteral("投诉，已选中")));
        QVERIFY(find(QStringLiteral("功能建议，未选中")));
        const QString hint = QStringLiteral("请详细描述您的反馈内容，包括遇到的问题或建议...");
        // The content field is found by its placeholder text, which serves as its accessible name.
        QVERIFY(click(hint));
        // Four characters is one short of the five-character minimum named in the message checked
        // next.
        typeText("abcd");
        QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(find(QStringLiteral("反馈内容至少 5 个字")));
        // Validation stops the submission before any request reaches the server.
        QVERIFY(server.requestsTo("/api/feedback").isEmpty());
        // Pasted text beyond the limit is cut; the counter turns red from 450.
        QQuickItem *field = find(hint);
        // Setting the property skips typing, so all 460 characters arrive at once.
        field->setProperty("text", QString(460, QLatin1Char('x')));
        QTRY_VERIFY(find(QStringLiteral("460 / 500")));
        shot(QStringLiteral("feedback-red-counter"));
        // 620 characters exceed the 500 limit. Only 500 remain, as the length check confirms.
        field->setProperty("text", QString(620, QLatin1Char('y')));
        QTRY_VERIFY(find(QStringLiteral("500 / 500")));
        QCOMPARE(field->property("text").toString().size(), 500);
        // One Tab moves focus from the content field to the contact field.
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("手机号 / 邮箱"))->hasActiveFocus());
        typeText("13800138000");
        QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(server.requestsTo("/api/feedback").size(), 1);
        const QByteArray body = server.requestsTo("/api/feedback").constFirst().body;
        // The type is complaint because that tile was selected. The content starts with y because
        // the y text replaced the x text.
        QVERIFY(body.startsWith(R"({"type":"complaint","content":"yyyy)"));
        QVERIFY(body.endsWith(R"(","contact":"13800138000"})"));
        // On success the form empties: the counter returns to 0 and the content field is cleared.
        QTRY_VERIFY(find(QStringLiteral("0 / 500")));
        QTRY_COMPARE(lastBar(), QStringLiteral("反馈提交成功，感谢您的建议！"));
        QCOMPARE(find(hint)->property("text").toString(), QString());
        shot(QStringLiteral("feedback-sent"));
    }

    // At 400 px every type tile stands whole in the window and the hint shows in full.
    void feedbackFitsANarrowWindow()
    {
        // There is no sign-in here because only the layout is checked.
        open(QStringLiteral("FeedbackScreen"));
        QTRY_VERIFY(find(QStringLiteral("功能建议，已选中")));
        for (const char *tile : {"功能建议，已选中", "Bug 反馈，未选中", "投诉，未选中", "其他，未选中"}) {
            QQuickItem *item = find(QString::fromUtf8(tile));
            QVERIFY2(item, tile);
            // Maps the item's own rectangle into scene coordinates. left ≥ 0 and right ≤ the
            // window width therefore mean no tile is clipped on either side.
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= view->width(), tile);
        }
        const QString hint = QStringLiteral("请详细描述您的反馈内容，包括遇到的问题或建议...");
        bool shown = false;
        // The placeholder is drawn by a Text child of the field. The loop looks for a visible one
        // whose text is exactly the hint.
        for (QQuickItem *item : find(hint)->findChildren<QQuickItem *>()) {
            if (item->inherits("QQuickText") && item->isVisible() && item->property("text").toString() == hint) {
                // Text reports truncated when eliding cut it, so false means the whole hint is
                // shown.
                QVERIFY(!item->property("truncated").toBool());
                shown = true;
            }
        }
        // Fails if no visible Text child carried the hint at all.
        QVERIFY(shown);
    }

    void feedbackValidationShot()
    {
        open(QStringLiteral("FeedbackScreen"));
        QTRY_VERIFY(find(QStringLiteral("提交反馈")));
        // Submitting with no content must show the empty-content message, not the minimum-length
        // one.
        QVERIFY(click(QStringLiteral("提交反馈")));
        QTRY_VERIFY(find(QStringLiteral("请输入反馈内容")));
        shot(QStringLiteral("feedback-validation"));
    }
};

// Builds the application object the QML view needs, then runs each private slot with init() before
// it.
QTEST_MAIN(ArticleViewsTest)
#include "tst_article_views.moc"
