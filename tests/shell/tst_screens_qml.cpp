// The screens as a user meets them: the real root view, controls found by their accessible
// names, mouse and keyboard input, any QML warning a failure.
#include "accessible_items.h"
#include "arc_mark.h"
#include "console_capture.h"
#include "icon.h"
#include "icon_glyph.h"
#include "logo_mark.h"
#include "main.h"
#include "messages.h"
#include "screen_test_support.h"
#include "window_input.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QResource>
#include <QTest>

#include <utility>

using namespace ScreenScripts;

// Drives the application's real screens through a QQuickView, finding controls by accessible name
// with the A11y helpers, feeding them mouse and key input through WindowInput and QTest, and
// checking what the ScriptedServer was asked. Before each test, init resets the server and builds
// the TestSession, InstalledNavigator and root view in that order, then routes to login; closeView
// tears them down in the reverse order. Any warning fails the running test, and after the last
// test no captured console output may contain a TestSecrets value. The pixel tests put QML
// snippets in front of the screen and compare grabbed pixels, and run only under the offscreen
// platform.
class ScreensQmlTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    // Built over `server` in init, after the server is reset; closeView resets it last, after the
    // view and navigator.
    std::unique_ptr<TestSession> session;
    // Built after the session and before the view; closeView resets it between them.
    std::unique_ptr<InstalledNavigator> navigator;
    std::unique_ptr<QQuickView> view; // built anew for each test, over that test's services

    // Every shown control with that accessible name.
    QList<QQuickItem *> all(const QString &name) const
    {
        // More than one item can match while more than one screen carrying the same control is
        // shown; showLogin waits for the count to drop to one.
        return A11y::shownNamed(view->contentItem(), name);
    }

    // Null when no shown item carries the name, so many tests assert that a control is absent with
    // !find(...).
    QQuickItem *find(const QString &name) const { return A11y::lastShownNamed(view->contentItem(), name); }

    // A message shown as text (under a field, in a banner), not a field with that hint.
    bool showsText(const QString &text) const
    {
        // A field whose hint equals the text matches by name too, so only static text, alert and
        // heading roles count. For example, before any check has run, the phone hint matches only
        // its field, and this returns false.
        for (QQuickItem *item : all(text)) {
            const int role = A11y::roleOf(item);
            if (role == QAccessible::StaticText || role == QAccessible::AlertMessage || role == QAccessible::Heading)
                return true;
        }
        // Also reached when nothing shown has that name.
        return false;
    }

    // Returns WindowInput::click's result for the found item; the tests wrap it in QVERIFY so that
    // a missing control fails at the click.
    bool click(const QString &name) { return WindowInput::click(view.get(), find(name)); }

    // Gives the field focus by clicking it through its hint, then sends the text one key at a
    // time; returns false without typing anything if the click fails.
    bool type(const QString &fieldHint, const QString &text)
    {
        if (!click(fieldHint))
            return false;
        // QChar::toLatin1 yields 0 for characters outside Latin-1, so only such text arrives as
        // given: digits, letters, spaces.
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
        return true;
    }

    // Sets the screenshot aside when MIRELUNE_SCREENSHOTS names a directory (looked at by eye).
    void shot(const QString &name) { WindowInput::shot(view.get(), name, 400); }

    // The item the QML makes, put in front of the screen; null (the errors logged) when it fails.
    std::unique_ptr<QObject> inFront(const QString &qml)
    {
        // Uses the view's own engine, so the module import and its singletons resolve as they do
        // on the real screens.
        QQmlComponent component(view->engine());
        // Callers pass only the item: the QtQuick and module imports are put in front of it, and
        // the URL is the name that errors report.
        component.setData(QByteArrayLiteral("import QtQuick\nimport Mirelune\n") + qml.toUtf8(),
                          QUrl(QStringLiteral("qrc:/Mirelune/tests/InFront.qml")));
        // create() returns null on failure. The error text is logged with qInfo, which
        // failOnWarning does not catch, and callers fail through QVERIFY on the null result.
        std::unique_ptr<QObject> object(component.create());
        if (!object) {
            qInfo() << component.errorString();
            return nullptr;
        }
        // Each snippet passed here has an item type at its root. Parenting it to the content item
        // puts it in the scene, while the returned pointer keeps ownership, so the item leaves the
        // scene when the caller drops it.
        qobject_cast<QQuickItem *>(object.get())->setParentItem(view->contentItem());
        return object;
    }

    // Puts the item the QML makes in front of the screen and grabs the window's pixels.
    bool grabInFront(const QString &qml, QImage &shown)
    {
        // The object lives only for this call and is destroyed on return, after the grab.
        const std::unique_ptr<QObject> object = inFront(qml);
        if (!object)
            return false;
        // The 50 ms wait lets the new item render before the window is grabbed.
        QTest::qWait(50);
        // `shown` is written only on the true path.
        shown = view->grabWindow();
        return true;
    }

    // Red, green and blue each at most that many levels apart.
    static bool near(QRgb a, QRgb b, int levels)
    {
        // Compares the blue, green and red bytes of each packed QRgb (shifts 0, 8 and 16) and
        // ignores alpha. For example, 0xFF102030 and 0xFF121F31 differ by 2, 1 and 1, so they pass
        // at 2 levels and fail at 1.
        for (const int shift : {0, 8, 16}) {
            if (qAbs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > levels)
                return false;
        }
        return true;
    }

    // The view goes first: its singletons are the services below it.
    void closeView()
    {
        // Resetting an empty unique_ptr does nothing, so init can call this before anything has
        // been built.
        view.reset();
        navigator.reset();
        session.reset();
    }

    // Routes the navigator to /login and waits until exactly one sign-in button is shown, so each
    // test starts on a single login screen that has settled.
    void showLogin()
    {
        // Let a transition of the previous test end before the stack is reset.
        QObject *stack = view->contentItem()->findChild<QObject *>(QStringLiteral("rootStack"));
        // A failing QVERIFY here returns only from this helper, but it marks the running test
        // failed; init has nothing after its call to showLogin.
        QVERIFY(stack);
        Services::navigator()->start(QStringLiteral("/login"));
        // First waits for the button to exist at all, then for its count to fall to one: a higher
        // count means more than one shown screen still carries a control of that name.
        QTRY_VERIFY(find(QStringLiteral("登 录")));
        QTRY_COMPARE(all(QStringLiteral("登 录")).size(), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run, so cleanupTestCase can search everything that any test
        // printed.
        ConsoleCapture::install();
    }

    void init()
    {
        // The ".*" pattern matches every message, so any Qt or QML warning fails the test. It is
        // set in init so that it covers each test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // Cleared before the new session is built over it, so no scripted answer or recorded
        // request carries over between tests.
        server.reset();
        // Drops the previous test's view and services before fresh ones are built.
        closeView();
        session = std::make_unique<TestSession>(server);
        navigator = std::make_unique<InstalledNavigator>();
        // A null view fails init before showLogin dereferences it.
        view = WindowInput::showRoot();
        QVERIFY(view);
        showLogin();
    }

    void cleanupTestCase()
    {
        closeView();
        // Each secret that tests typed or sent must be absent from the captured console text; the
        // QVERIFY2 message names the one that was found.
        for (const QString &secret : {TestSecrets::password, TestSecrets::newPassword, TestSecrets::code,
                                      TestSecrets::tokenHeader})
            QVERIFY2(!ConsoleCapture::contains(secret), qPrintable(secret));
    }

    void loginShowsEveryControlByName()
    {
        // Every listed name must be found among the shown controls; the name itself is the failure
        // message.
        for (const char *name : {"Mirelune", "登录您的账号", "请输入手机号", "请输入密码", "同意", "用户协议", "隐私政策",
                                 "登 录", "还没有账号？", "立即注册", "忘记密码？", "显示密码"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        // A password field is read out by its description.
        QObject *password = A11y::attachedOf(find(QStringLiteral("请输入密码")));
        // The field's attached accessible object carries its hint as the description.
        QCOMPARE(password->property("description").toString(), QStringLiteral("请输入密码"));
        // The hint matches only the field, not any item with a text role, so no check message with
        // that wording is shown yet.
        QVERIFY(!showsText(QStringLiteral("请输入手机号")));
        shot(QStringLiteral("login"));
    }

    void typingAtStartGoesIntoTheFirstField()
    {
        // Nothing is clicked first: keys sent as soon as login shows must land in the phone field,
        // so that field must hold the initial focus.
        for (const char c : {'1', '3', '8'})
            QTest::keyClick(view.get(), c);
        QCOMPARE(find(QStringLiteral("请输入手机号"))->property("text").toString(), QStringLiteral("138"));
    }

    // A link taking the keyboard focus changes how it looks (the links are underlined already).
    void agreementLinksShowTheKeyboardFocus_data()
    {
        // One row for each agreement link, by accessible name.
        QTest::addColumn<QString>("link");
        QTest::newRow("terms") << "用户协议";
        QTest::newRow("privacy") << "隐私政策";
    }

    void agreementLinksShowTheKeyboardFocus()
    {
        QFETCH(QString, link);
        // The lambda looks the link up anew on every call, so a lookup made before focus moved is
        // never reused.
        QVERIFY(WindowInput::tabTo(view.get(), [&] { return find(link); }));
        QQuickItem *item = find(link);
        // visualFocus is set only for focus that comes from the keyboard, and the link's looks
        // depend on it.
        QTRY_VERIFY(item->property("visualFocus").toBool());
        // The page may still be bringing the focused link into view: grab where it has come to rest.
        QRect area;
        // On each try, std::exchange stores the new scene rect and returns the old one, so the
        // check holds only when two reads in a row agree, that is, once the link has stopped
        // moving. The first try compares against an empty QRect. The timeout is 2 s.
        QTRY_VERIFY_WITH_TIMEOUT(std::exchange(area, item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                                                         .toAlignedRect()) == area, 2000);
        // Pixels of the link's own area while it has focus.
        const QImage focused = view->grabWindow().copy(area);
        // Backtab moves focus back to the control before the link.
        QTest::keyClick(view.get(), Qt::Key_Backtab);
        QVERIFY(!item->hasActiveFocus());
        // The same area must come to differ from the focused grab once focus has left the link.
        QTRY_VERIFY(view->grabWindow().copy(area) != focused);
    }

    void loginChecksOnlyWhenPressedAndAgreed()
    {
        // Three digits are too few for a valid number, but no message may appear until the button
        // is pressed.
        QVERIFY(type(QStringLiteral("请输入手机号"), QStringLiteral("123")));
        QVERIFY(!showsText(QStringLiteral("请输入有效的手机号")));
        QVERIFY(click(QStringLiteral("登 录"))); // disabled: nothing happens
        QVERIFY(!showsText(QStringLiteral("请输入有效的手机号")));
        QVERIFY(click(QStringLiteral("同意")));
        // With the agreement ticked, pressing runs the checks on every field at once.
        QVERIFY(click(QStringLiteral("登 录")));
        QTRY_VERIFY(showsText(QStringLiteral("请输入有效的手机号")));
        // Counts as a message because showsText accepts only text roles, not the password field
        // that shares the hint.
        QVERIFY(showsText(QStringLiteral("请输入密码")));
        // No request reached the server: the checks stopped sign-in before anything was sent.
        QCOMPARE(requestsAfterAProbe(server), 0);
        shot(QStringLiteral("login-checks"));
    }

    void wrongPasswordShowsTheBanner()
    {
        // A 401 reply carrying a message field; the banner shows that message after a failure
        // prefix.
        answer(server, "POST", "/api/auth/login", 401, R"({"message":"用户名或密码错误"})");
        QVERIFY(type(QStringLiteral("请输入手机号"), QStringLiteral("13812345678")));
        QVERIFY(click(QStringLiteral("同意")));
        QVERIFY(type(QStringLiteral("请输入密码"), TestSecrets::password));
        QTest::keyClick(view.get(), Qt::Key_Return); // Enter signs in
        QTRY_VERIFY(showsText(QStringLiteral("登录失败: 用户名或密码错误")));
        // A failed sign-in leaves the navigator on the login screen.
        QCOMPARE(Services::navigator()->current(), QStringLiteral("LoginScreen"));
        shot(QStringLiteral("login-banner"));
    }

    void bannersStayShort_data()
    {
        QTest::addColumn<QString>("qml");   // the bar, given the text `longText`
        QTest::addColumn<qreal>("tallest"); // four lines of 14 px and the bar's padding, with room
        QTest::newRow("error banner") << QStringLiteral("ErrorBanner { width: 360; text: longText }") << qreal(130);
        // The message bar gets its text through its show() call once it is complete, not through a
        // property.
        QTest::newRow("message bar") << QStringLiteral("MessageBar { width: 360; Component.onCompleted: show(longText, \"red\", 4000, true, \"\") }")
                                     << qreal(150);
    }

    // However long a failure's text, the bar that shows it keeps a few lines.
    void bannersStayShort()
    {
        QFETCH(QString, qml);
        QFETCH(qreal, tallest);
        QQmlComponent component(view->engine());
        // 400 repeats of the nine-character phrase give 3600 characters, far more than four lines
        // hold at a width of 360.
        const QString text = QStringLiteral("用户名或密码错误 ").repeated(400);
        // The text becomes a string property of the wrapping Item. The phrase contains no quote or
        // backslash, so it needs no escaping inside the literal.
        component.setData(QByteArrayLiteral("import QtQuick\nimport Mirelune\nItem { width: 360; property string longText: \"")
                              + text.toUtf8() + "\"\n" + qml.toUtf8() + "\n}",
                          QUrl(QStringLiteral("qrc:/Mirelune/tests/Banner.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // The bar is the wrapper's first child item; value(0) yields null for an empty list, which
        // the next check catches.
        auto *bar = qobject_cast<QQuickItem *>(object.get())->childItems().value(0);
        QVERIFY(bar);
        // Above 20, so the bar shows something, and no taller than the row's bound; the failure
        // message gives the height that was measured.
        QVERIFY2(bar->implicitHeight() > 20 && bar->implicitHeight() <= tallest, qPrintable(QString::number(bar->implicitHeight())));
    }

    void enterDoesNothingWithoutAgreement()
    {
        // Scripts a successful sign-in so that any request sent would be answered; the count must
        // still stay at 0.
        acceptLogin(server);
        QVERIFY(type(QStringLiteral("请输入手机号"), QStringLiteral("13812345678")));
        QVERIFY(type(QStringLiteral("请输入密码"), TestSecrets::password));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QCOMPARE(requestsAfterAProbe(server), 0);
    }

    void tabMovesThroughTheFieldsInOrder()
    {
        QVERIFY(click(QStringLiteral("请输入手机号")));
        QVERIFY(find(QStringLiteral("请输入手机号"))->hasActiveFocus());
        // Each Tab must move focus to the next control: phone, password, agreement box, the two
        // links, then the sign-in button. Space ticks the box on the way.
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("请输入密码"))->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("同意"))->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_VERIFY(find(QStringLiteral("同意"))->property("checked").toBool());
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("用户协议"))->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("隐私政策"))->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("登 录"))->hasActiveFocus());
    }

    void eyeButtonShowsThePassword()
    {
        QVERIFY(type(QStringLiteral("请输入密码"), QStringLiteral("abc")));
        QQuickItem *field = find(QStringLiteral("请输入密码"));
        // The masked text is the field's password character repeated once per typed character:
        // three here, for "abc".
        QCOMPARE(field->property("displayText").toString(), QString(3, field->property("passwordCharacter").toString().at(0)));
        QVERIFY(click(QStringLiteral("显示密码")));
        QTRY_COMPARE(field->property("displayText").toString(), QStringLiteral("abc"));
        // After the toggle, the same button is found under its other name.
        QVERIFY(find(QStringLiteral("隐藏密码")));
    }

    void signInReplacesLoginWithHome()
    {
        acceptLogin(server);
        // The number has spaces on both sides, yet sign-in still succeeds, so surrounding spaces
        // do not block it.
        QVERIFY(type(QStringLiteral("请输入手机号"), QStringLiteral(" 13812345678 ")));
        QVERIFY(type(QStringLiteral("请输入密码"), TestSecrets::password));
        QVERIFY(click(QStringLiteral("同意")));
        QVERIFY(click(QStringLiteral("登 录")));
        // Sign-in leaves two home screen entries and no login screen on the navigator's stack.
        QTRY_COMPARE(Services::navigator()->screens(), QStringList({"HomeScreen", "HomeScreen"}));
        for (const char *name : {"首页", "教程", "日历", "我的", "搜索事件名", "不错过任何一个重要的日子 ✨", "消息中心"})
            QTRY_VERIFY2(find(QString::fromUtf8(name)), name);
        QTRY_VERIFY(!find(QStringLiteral("登 录")));
        shot(QStringLiteral("home"));
        // The event list's first load has settled (the peer has no events page) before the session goes.
        QTRY_VERIFY(find(QStringLiteral("加载失败，请重试")));
    }

    void homeKeepsOnlyTheSelectedTab()
    {
        // Goes straight to the home route without signing in, so the session has no user.
        Services::navigator()->start(QStringLiteral("/"));
        QTRY_VERIFY(find(QStringLiteral("搜索事件名")));
        // Flushes deferred deletions so that the tab loaders of earlier screens are gone before
        // the visible one is picked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // earlier screens
        // QPointer becomes null once its object is deleted, which is how the later checks see a
        // tab's item destroyed.
        QPointer<QQuickItem> loader;
        for (QQuickItem *candidate : view->contentItem()->findChildren<QQuickItem *>(QStringLiteral("tabScreen"))) {
            if (candidate->isVisible())
                loader = candidate;
        }
        QVERIFY(loader);
        // The home tab's current item; it must be destroyed once another tab is picked.
        QPointer<QQuickItem> list = loader->property("item").value<QQuickItem *>();
        QVERIFY(list);

        QVERIFY(click(QStringLiteral("首页"))); // already shown: stays
        QCOMPARE(loader->property("item").value<QQuickItem *>(), list.data());

        // Picking the calendar destroys the list item and moves the checked state from the home
        // tab to the calendar.
        QVERIFY(click(QStringLiteral("日历")));
        QTRY_VERIFY(find(QStringLiteral("上个月")));
        QTRY_VERIFY(!list);
        QVERIFY(!find(QStringLiteral("搜索事件名")));
        QVERIFY(find(QStringLiteral("日历"))->property("checked").toBool());
        QVERIFY(!find(QStringLiteral("首页"))->property("checked").toBool());

        QVERIFY(click(QStringLiteral("我的")));
        QTRY_VERIFY(find(QStringLiteral("退出登录")));
        // The profile item is kept so that a second click on the same tab can be shown to replace
        // it.
        QPointer<QQuickItem> profile = loader->property("item").value<QQuickItem *>();
        QVERIFY(click(QStringLiteral("我的"))); // made anew
        QTRY_VERIFY(!profile);
        QTRY_VERIFY(find(QStringLiteral("退出登录")));

        QVERIFY(click(QStringLiteral("教程")));
        QTRY_VERIFY(find(QStringLiteral("教程列表")));
        QVERIFY(click(QStringLiteral("首页")));
        QTRY_VERIFY(find(QStringLiteral("搜索事件名")));
        // The tutorial tab loads its first page from the content site each time it is shown, the
        // event list and the calendar their own; switching tabs asks nothing else.
        QTRY_VERIFY(find(QStringLiteral("加载失败，请重试"))); // settled: no user without a session
        // Called here only so that every request has been recorded; its count is ignored.
        requestsAfterAProbe(server);
        // Every recorded path must be one of those listed, so switching tabs caused no other
        // request.
        for (const RecordedRequest &r : server.requests())
            QVERIFY2(r.path == "/api/auth/me" || r.path == "/api/event/getActive/page" || r.path == "/test-probe"
                         || r.path.startsWith("/api/index/articleList") || r.path.startsWith("/api/event/calendar/"),
                     r.path.constData());
    }

    void termsDialogShowsTheDocumentAndEscCloses()
    {
        // The document is HTML with a heading and a paragraph. The name that is found joins the
        // two texts with the tags dropped and keeps the entity &amp; as written.
        answer(server, "GET", "/api/index", 200,
               R"({"code":1,"msg":"ok","data":{"info":{"content":"<h3>用户协议</h3><p>第一条 欢迎使用 Mirelune &amp; 提醒服务。</p>"}}})");
        QVERIFY(click(QStringLiteral("用户协议")));
        QTRY_VERIFY(find(QStringLiteral("用户协议第一条 欢迎使用 Mirelune &amp; 提醒服务。")));
        QVERIFY(find(QStringLiteral("关闭")));
        // The terms link asks for id=1; the privacy link asks for id=2 (see the next test).
        QCOMPARE(server.requestsTo("/api/index").constFirst().query, QByteArray("id=1"));
        shot(QStringLiteral("terms"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("关闭")));
        // The screen behind is unchanged.
        QVERIFY(!find(QStringLiteral("同意"))->property("checked").toBool());

        // Each opening fetches anew.
        QVERIFY(click(QStringLiteral("用户协议")));
        // A second opening sends a second request instead of reusing the first answer.
        QTRY_COMPARE(server.requestsTo("/api/index").size(), 2);
        QVERIFY(click(QStringLiteral("关闭")));
        QTRY_VERIFY(!find(QStringLiteral("关闭")));
    }

    void termsDialogShowsAFailureUnchanged()
    {
        // A 500 reply with an empty body.
        answer(server, "GET", "/api/index", 500, "{}");
        QVERIFY(click(QStringLiteral("隐私政策")));
        QTRY_VERIFY(find(QStringLiteral("加载失败，请稍后重试")));
        // The error is shown word for word, with its nested exception prefixes.
        QVERIFY(find(QStringLiteral("错误: Exception: 网络请求失败: Exception: HTTP 500")));
        QVERIFY(find(QStringLiteral("隐私政策"))); // the title
        QCOMPARE(server.requestsTo("/api/index").constFirst().query, QByteArray("id=2"));
        shot(QStringLiteral("terms-failed"));
        QVERIFY(click(QStringLiteral("关闭")));
        QTRY_VERIFY(!find(QStringLiteral("关闭")));
    }

    void termsAnswerAfterCloseShowsNothing()
    {
        // The handler holds its answer until the test releases it, so the dialog can be closed
        // while its request is still pending.
        server.on("GET", "/api/index", [](const RecordedRequest &) {
            return ScriptedResponse::held(200, R"({"data":{"info":{"content":"<p>迟到的协议</p>"}}})");
        });
        QVERIFY(click(QStringLiteral("用户协议")));
        QTRY_VERIFY(find(QStringLiteral("加载中...")));
        // Waits until the request is held at the server, so the close comes after the request was
        // sent.
        QTRY_COMPARE(server.heldCount(), 1);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("关闭")));
        // Processes deferred deletions so the closed dialog is destroyed before its answer
        // arrives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed dialog
        // Lets the first held answer, index 0, go out.
        server.release(0);
        // The count of 1 is the held request; the probe confirms the late reply was read.
        QCOMPARE(requestsAfterAProbe(server), 1); // the late answer has been read before the probe's
        // Further events give any handler of the late reply a chance to run; nothing from it may
        // appear, and the screen stays login.
        QCoreApplication::processEvents();
        QVERIFY(!find(QStringLiteral("迟到的协议")));
        QVERIFY(!find(QStringLiteral("关闭")));
        QCOMPARE(Services::navigator()->current(), QStringLiteral("LoginScreen"));
    }

    void registerScreenCountsDownAfterACode()
    {
        QVERIFY(click(QStringLiteral("立即注册")));
        QTRY_VERIFY(find(QStringLiteral("创建新账号")));
        QTRY_VERIFY(!find(QStringLiteral("登 录")));
        for (const char *name : {"请输入手机号", "请输入验证码", "发送验证码", "请输入密码", "请再次输入密码", "同意",
                                 "用户协议", "隐私政策", "注 册", "已有账号？", "立即登录"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        shot(QStringLiteral("register"));

        QVERIFY(click(QStringLiteral("发送验证码")));
        // With the phone field empty, sending a code shows the phone message and sends no request.
        QTRY_VERIFY(showsText(QStringLiteral("请输入手机号")));
        QCOMPARE(requestsAfterAProbe(server), 0);

        answer(server, "POST", "/api/auth/send-sms", 200, R"({"message":"验证码发送成功"})");
        QVERIFY(type(QStringLiteral("请输入手机号"), QStringLiteral("13812345678")));
        QVERIFY(click(QStringLiteral("发送验证码")));
        // After a successful send, the button's name carries the countdown, starting at 60
        // seconds.
        QTRY_VERIFY(find(QStringLiteral("重新发送(60s)")));
        QTRY_VERIFY(showsText(QStringLiteral("验证码已发送，请注意查收")));
        QVERIFY(!showsText(QStringLiteral("请输入手机号")));
        QVERIFY(click(QStringLiteral("重新发送(60s)"))); // disabled while counting
        // The click during the countdown sent nothing: only one send-sms request was made.
        QCOMPARE(server.requestsTo("/api/auth/send-sms").size(), 1);
        shot(QStringLiteral("register-countdown"));

        QVERIFY(click(QStringLiteral("注 册"))); // unticked agreement: nothing
        QVERIFY(!showsText(QStringLiteral("请输入验证码")));
        QVERIFY(click(QStringLiteral("同意")));
        QVERIFY(click(QStringLiteral("注 册")));
        QTRY_VERIFY(showsText(QStringLiteral("请输入验证码")));
        // Code and confirmation messages both appear once the agreement is ticked and the form is
        // submitted.
        QVERIFY(showsText(QStringLiteral("请确认密码")));

        QVERIFY(click(QStringLiteral("立即登录"))); // a new login screen in its place
        QTRY_VERIFY(find(QStringLiteral("登录您的账号")));
        QTRY_VERIFY(!find(QStringLiteral("创建新账号")));
        // The first login screen stays at the bottom: the register screen was replaced by a second
        // login screen, not popped back to the first.
        QCOMPARE(Services::navigator()->screens(), QStringList({"HomeScreen", "LoginScreen", "LoginScreen"}));
    }

    // At 400 x 800 the banner opens below the form without moving it.
    void registerBannerMovesNothing()
    {
        // A 400 reply whose message is shown in the banner.
        answer(server, "POST", "/api/auth/register-with-sms", 400, R"({"message":"该手机号已注册"})");
        QVERIFY(click(QStringLiteral("立即注册")));
        QTRY_VERIFY(find(QStringLiteral("创建新账号")));
        QTRY_VERIFY(!find(QStringLiteral("登 录")));
        QVERIFY(type(QStringLiteral("请输入手机号"), QStringLiteral("13812345678")));
        QVERIFY(type(QStringLiteral("请输入验证码"), QStringLiteral("123456")));
        QVERIFY(type(QStringLiteral("请输入密码"), TestSecrets::password));
        QVERIFY(type(QStringLiteral("请再次输入密码"), TestSecrets::password));
        QVERIFY(click(QStringLiteral("同意")));
        // Lets the layout settle before the first field's scene position is read.
        QTest::qWait(50);
        QQuickItem *first = find(QStringLiteral("请输入手机号"));
        const qreal before = first->mapToScene(QPointF()).y();
        QVERIFY(click(QStringLiteral("注 册")));
        // Either wording is accepted: the bare message or the message after the failure prefix.
        QTRY_VERIFY(showsText(QStringLiteral("该手机号已注册")) || showsText(QStringLiteral("注册失败: 该手机号已注册")));
        QTest::qWait(50);
        shot(QStringLiteral("register-banner"));
        // Compared exactly: the banner must not shift the form by even a fraction of a pixel.
        QCOMPARE(first->mapToScene(QPointF()).y(), before);
    }

    void forgotPasswordChecksAndGoesBack()
    {
        QVERIFY(click(QStringLiteral("忘记密码？")));
        QTRY_VERIFY(find(QStringLiteral("重置您的密码")));
        QTRY_VERIFY(!find(QStringLiteral("登 录")));
        for (const char *name : {"请输入手机号", "请输入验证码", "发送验证码", "请输入新密码", "请再次输入新密码", "重置密码",
                                 "返回登录"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        // This screen has no agreement box.
        QVERIFY(!find(QStringLiteral("同意")));
        shot(QStringLiteral("forgot"));

        // Seven characters, one short of the eight that the length message asks for.
        QVERIFY(type(QStringLiteral("请输入新密码"), QStringLiteral("abcdefg")));
        QVERIFY(click(QStringLiteral("重置密码")));
        QTRY_VERIFY(showsText(QStringLiteral("密码长度至少为8位")));
        QVERIFY(showsText(QStringLiteral("请输入手机号")));
        QVERIFY(showsText(QStringLiteral("请确认新密码")));
        QCOMPARE(requestsAfterAProbe(server), 0);
        shot(QStringLiteral("forgot-checks"));

        QVERIFY(click(QStringLiteral("返回登录")));
        QTRY_VERIFY(find(QStringLiteral("登录您的账号")));
        // Going back pops to the first login screen instead of adding one.
        QCOMPARE(Services::navigator()->screens(), QStringList({"HomeScreen", "LoginScreen"}));
    }

    void resetSucceedsBackOnLoginWithMessage()
    {
        answer(server, "POST", "/api/auth/reset-password", 200, R"({"message":"密码重置成功"})");
        QVERIFY(click(QStringLiteral("忘记密码？")));
        QTRY_VERIFY(find(QStringLiteral("重置您的密码")));
        QTRY_VERIFY(!find(QStringLiteral("登 录")));
        QVERIFY(type(QStringLiteral("请输入手机号"), QStringLiteral("13812345678")));
        QVERIFY(type(QStringLiteral("请输入验证码"), TestSecrets::code));
        QVERIFY(type(QStringLiteral("请输入新密码"), TestSecrets::newPassword));
        QVERIFY(type(QStringLiteral("请再次输入新密码"), TestSecrets::newPassword));
        // Enter submits the reset form.
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("登录您的账号")));
        // The login screen shows the success message that comes back from the reset.
        QTRY_VERIFY(showsText(QStringLiteral("密码重置成功，请使用新密码登录")));
        QCOMPARE(Services::navigator()->screens(), QStringList({"HomeScreen", "LoginScreen"}));
    }

    void loadingFigureShowsItsMessage()
    {
        QQmlComponent component(view->engine());
        // A loading figure on its own, with a message and a size of 60.
        component.setData("import QtQuick\nimport Mirelune\nCustomLoadingAnimation { message: \"正在加载...\"; size: 60 }",
                          QUrl(QStringLiteral("qrc:/Mirelune/tests/Loading.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *figure = qobject_cast<QQuickItem *>(object.get());
        figure->setParentItem(view->contentItem());
        QQuickItem *shown = find(QStringLiteral("正在加载..."));
        QVERIFY(shown);
        // The message is exposed with the indicator role.
        QCOMPARE(A11y::roleOf(shown), int(QAccessible::Indicator));
        QCOMPARE(figure->property("size").toReal(), 60.0);
    }

    // The logo at each side it may be asked for: shipped sides as they are, others scaled from
    // the next larger; transparent outside its rounded corners, opaque inside.
    void logoAtEachSide_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("app bar") << 48;
        QTest::newRow("app bar, double") << 96;
        QTest::newRow("account header") << 100;
        QTest::newRow("account header, double") << 200;
        QTest::newRow("between shipped sides") << 64;
        QTest::newRow("larger than any") << 300;
        QTest::newRow("one pixel") << 1;
    }

    void logoAtEachSide()
    {
        QFETCH(int, side);
        // The image is exactly side by side for every side, including 1.
        const QImage logo = LogoMark::image(side);
        QCOMPARE(logo.size(), QSize(side, side));
        // Below 8 pixels, only the size is checked.
        if (side < 8)
            return;
        // The top-left corner is fully transparent and the centre fully opaque.
        QCOMPARE(qAlpha(logo.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(logo.pixel(side / 2, side / 2)), 255);
        // A side of 0 gives a null image.
        QVERIFY(LogoMark::image(0).isNull());
    }

    // The account form stands on whole pixels at any window size, so the logo's pixels are
    // drawn one to one: at a half pixel the renderer smooths them and the logo blurs.
    void accountLogoDrawnOneToOne_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("400x800") << QSize(400, 800);
        QTest::newRow("400x600") << QSize(400, 600);
        QTest::newRow("odd sides") << QSize(401, 777);
        QTest::newRow("narrow, short") << QSize(333, 555);
    }

    void accountLogoDrawnOneToOne()
    {
        QFETCH(QSize, window);
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("pixels are compared as the software renderer draws them");
        // The view is resized, then the test waits until the window has taken the new size.
        view->resize(window);
        QTRY_COMPARE(view->size(), window);
        QQuickItem *logo = nullptr;
        // Among the items carrying the logo's name, the logo is the one with the graphic role; if
        // there are several, the last one wins.
        for (QQuickItem *item : all(QStringLiteral("Mirelune"))) {
            if (A11y::roleOf(item) == QAccessible::Graphic)
                logo = item;
        }
        QVERIFY(logo);
        // Waits until the logo's scene position equals itself rounded to whole pixels.
        QTRY_COMPARE(logo->mapToScene({}), logo->mapToScene({}).toPoint().toPointF());
        QTest::qWait(50);
        const QImage shown = view->grabWindow();
        // Expected pixels: LogoMark's image at the logo's width, converted to the format the grab
        // is compared in.
        const QImage drawn = LogoMark::image(int(logo->width())).convertToFormat(QImage::Format_ARGB32);
        const QPoint at = logo->mapToScene({}).toPoint();
        // The opaque middle: the corners are mixed with the shadow under them.
        const int side = drawn.width();
        // Only the middle half on each axis is compared: for side 48, x and y run from 12 to 35.
        for (int y = side / 4; y < side * 3 / 4; ++y) {
            for (int x = side / 4; x < side * 3 / 4; ++x)
                QVERIFY2(shown.pixel(at.x() + x, at.y() + y) == drawn.pixel(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }

    // A shadow told the plain colour it falls on draws opaque layers already mixed with it; they
    // show what its translucent layers show over that colour.
    void shadowOnItsBackdropAsTranslucent_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("backdrop");
        QTest::newRow("account card") << "radius: 16; strength: 0.05; blur: 16; offsetY: 4" << "#FFFFFF";
        QTest::newRow("account logo") << "radius: 25; strength: 0.12; blur: 16; offsetY: 4" << "#FFFFFF";
        QTest::newRow("coloured, on a tint") << "radius: 14; color: \"#6A11CB\"; strength: 0.3; blur: 10; offsetY: 3" << "#F5F7FA";
    }

    void shadowOnItsBackdropAsTranslucent()
    {
        QFETCH(QString, properties);
        QFETCH(QString, backdrop);
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("pixels are compared as the software renderer draws them");
        // Taller than 96 lines: the renderer splits such translucent fills, not opaque ones.
        QImage shown;
        // Two identical shadows on the backdrop colour. The left one has no backdrop and draws
        // translucent layers; the right one, 150 pixels further on, is told the backdrop. %1 is
        // the shadow's properties and %2 the colour.
        QVERIFY(grabInFront(QStringLiteral("Rectangle { width: 300; height: 160; z: 100; color: \"%2\";"
                                           " SoftShadow { x: 20; y: 20; width: 100; height: 110; %1 }"
                                           " SoftShadow { x: 170; y: 20; width: 100; height: 110; backdrop: \"%2\"; %1 } }")
                                .arg(properties, backdrop),
                            shown));
        int shaded = 0;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 150; ++x) {
                const QRgb translucent = shown.pixel(x, y);
                const QRgb opaque = shown.pixel(150 + x, y);
                // Counts the left-half pixels that differ from the backdrop, so a shadow that
                // draws nothing cannot pass.
                shaded += translucent != QColor(backdrop).rgb();
                // Five translucent layers round to whole levels five times over.
                QVERIFY2(near(translucent, opaque, 3),
                         qPrintable(QStringLiteral("%1,%2: %3 %4").arg(x).arg(y).arg(translucent, 0, 16).arg(opaque, 0, 16)));
            }
        }
        // At least 1001 shaded pixels.
        QVERIFY(shaded > 1000);
    }

    // Icons whose name and size are shipped as masks (the first screens' icons: those screens load
    // no icon font) hold what the font draws; any other is drawn by the font. Either way an Icon
    // shows what a Text of the icon font shows, centred alike in a box larger than the glyph, and
    // lays out at its size.
    void iconDrawsAsTheFont_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QSize>("box");
        QTest::newRow("number field") << "phone_android" << 20 << true << "#999999" << QSize(20, 20);
        QTest::newRow("password field, focused") << "lock_outline" << 20 << true << "#2575FC" << QSize(20, 20);
        QTest::newRow("eye, hidden text") << "visibility_off" << 20 << true << "#999999" << QSize(20, 20);
        QTest::newRow("eye, shown text") << "visibility" << 20 << true << "#999999" << QSize(20, 20);
        QTest::newRow("code field") << "sms" << 20 << true << "#999999" << QSize(20, 20);
        QTest::newRow("not shipped") << "home" << 20 << false << "#E84C3D" << QSize(20, 20);
        QTest::newRow("not shipped, odd size") << "chevron_right" << 23 << false << "#333333" << QSize(23, 23);
        // A box wider than the icon's size tests the centring.
        QTest::newRow("shipped, in a wider box") << "add" << 30 << true << "#2575FC" << QSize(44, 30);
        QTest::newRow("not shipped, in a taller box") << "expand_more" << 24 << false << "#333333" << QSize(24, 37);
    }

    void iconDrawsAsTheFont()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, shipped);
        QFETCH(QString, colour);
        QFETCH(QSize, box);
        QQmlComponent component(view->engine());
        // The Icon is made without a width or height, to check that both its implicit and actual
        // sizes equal `size`.
        component.setData(QStringLiteral("import Mirelune\nIcon { name: \"%1\"; size: %2 }").arg(name).arg(size).toUtf8(),
                          QUrl(QStringLiteral("qrc:/Mirelune/tests/Natural.qml")));
        std::unique_ptr<QObject> natural(component.create());
        QVERIFY2(natural, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(natural.get());
        QCOMPARE(QSizeF(item->implicitWidth(), item->implicitHeight()), QSizeF(size, size));
        QCOMPARE(item->size(), QSizeF(size, size));
        // At the size and at twice the size: the mask resource exists exactly for shipped rows,
        // and Icon::mask equals the font's rendering either way.
        for (const int pixels : {size, 2 * size}) {
            const QString mask = QStringLiteral(":/Mirelune/assets/icons/%1-%2.a8").arg(name).arg(pixels);
            QCOMPARE(QResource(mask).isValid(), shipped);
            QCOMPARE(Icon::mask(name, pixels), IconGlyph::render(name, pixels));
        }
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("text is drawn alike only by the software renderer");
        const QString font = IconGlyph::fontFamily();
        // The icon sits a box width plus 10 to the right of the text: a 44-wide box gives a gap of
        // 54 and a window 152 wide.
        const int gap = box.width() + 10;
        QImage shown;
        // .arg(name, colour) fills %1 and %2; each later arg fills the lowest marker left: %3
        // total width, %4 height, %5 box width, %6 box height, %7 font, %8 size, %9 gap.
        QVERIFY(grabInFront(QStringLiteral("Rectangle { width: %3; height: %4; z: 100; color: \"white\";"
                                           " Text { width: %5; height: %6; text: \"%1\"; color: \"%2\";"
                                           " font.family: \"%7\"; font.pixelSize: %8;"
                                           " horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }"
                                           " Icon { x: %9; width: %5; height: %6; name: \"%1\"; size: %8; color: \"%2\" } }")
                                .arg(name, colour)
                                .arg(2 * gap + box.width())
                                .arg(box.height())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(font)
                                .arg(size)
                                .arg(gap),
                            shown));
        // Counts the text's non-white pixels; more than 20 must be inked, so an empty glyph cannot
        // match an empty icon.
        int inked = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QRgb text = shown.pixel(x, y);
                const QRgb icon = shown.pixel(gap + x, y);
                inked += text != qRgb(255, 255, 255);
                QVERIFY2(near(text, icon, 2), qPrintable(QStringLiteral("%1,%2: %3 %4").arg(x).arg(y).arg(text, 0, 16).arg(icon, 0, 16)));
            }
        }
        QVERIFY(inked > 20);
    }

    // The busy ring where screens show it: the whole ring inside its box (nothing clipped),
    // centred, open between twelve and three o'clock, its line 2 pixels wide up to 40 pixels and
    // a twentieth of the side above. Stopped at its first angle, so the pixels hold still.
    void busyRingDrawsInItsBox_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("colour");
        // A 60-pixel ring with a line of 3, a twentieth of its side.
        QTest::newRow("status view") << "StatusView { width: 400; height: 300; mode: \"loading\"; loadingText: \"加载中\" }"
                                     << 60 << 3 << "#353637";
        QTest::newRow("button") << "PrimaryButton { x: 24; y: 20; width: 352; text: \"登 录\"; busy: true }" << 24 << 2
                                << "#FFFFFF";
        QTest::newRow("small button") << "PrimaryButton { x: 24; y: 20; width: 352; text: \"重置密码\"; busy: true; ringSize: 20 }"
                                      << 20 << 2 << "#FFFFFF";
        QTest::newRow("list end row") << "Row { x: 150; y: 20; spacing: 8; BusyRing { width: 20; height: 20; color: \"#2575FC\" }"
                                         " Text { text: \"加载中...\"; font.pixelSize: 14 } }"
                                      << 20 << 2 << "#2575FC";
        QTest::newRow("40 pixels") << "BusyRing { x: 180; y: 20; width: 40; height: 40 }" << 40 << 2 << "#353637";
    }

    void busyRingDrawsInItsBox()
    {
        QFETCH(QString, qml);
        QFETCH(int, side);
        QFETCH(int, line);
        QFETCH(QString, colour);
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("pixels are compared as the software renderer draws them");
        // Each snippet sits on a white 400 by 300 rectangle above the screen.
        const std::unique_ptr<QObject> object =
            inFront(QStringLiteral("Rectangle { width: 400; height: 300; z: 100; color: \"white\"; %1 }").arg(qml));
        QVERIFY(object);
        // Exactly one ArcMark must be in the snippet.
        const QList<ArcMark *> rings = object->findChildren<ArcMark *>();
        QCOMPARE(rings.size(), 1);
        ArcMark *ring = rings.first();
        QTRY_VERIFY(ring->isVisible());
        // Stopped, then set back to rotation 0; the waits let each change render before the grab.
        ring->setProperty("running", false);
        QTest::qWait(50);
        ring->setRotation(0);
        QTest::qWait(50);
        const QImage shown = view->grabWindow();
        // The screenshot is named after the data tag, with spaces turned into dashes.
        shot(QStringLiteral("busy-ring-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));

        // The ring's box in the scene must be side by side and at whole pixels, so the pixel
        // checks line up.
        const QRectF box = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        QCOMPARE(box.size(), QSizeF(side, side));
        QCOMPARE(box.topLeft(), box.topLeft().toPoint().toPointF());
        const int left = int(box.x());
        const int top = int(box.y());
        // The background is read from the box's top-left pixel, which the edge check requires to
        // be blank.
        const QRgb background = shown.pixel(left, top);
        const auto inked = [&](int x, int y) { return shown.pixel(left + x, top + y) != background; };
        // Nothing on the box's edge: the line stays a pixel inside.
        for (int i = 0; i < side; ++i) {
            QVERIFY2(!inked(i, 0) && !inked(i, side - 1) && !inked(0, i) && !inked(side - 1, i), qPrintable(QString::number(i)));
        }
        // Bounds of the inked pixels, plus a count of those within 8 levels of the ring's colour.
        int minX = side, maxX = -1, minY = side, maxY = -1, strong = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                if (!inked(x, y))
                    continue;
                minX = qMin(minX, x);
                maxX = qMax(maxX, x);
                minY = qMin(minY, y);
                maxY = qMax(maxY, y);
                strong += near(shown.pixel(left + x, top + y), QColor(colour).rgb(), 8);
            }
        }
        // The ring's bounds, as wide as the box less its margin, with the margin alike on each side.
        QCOMPARE(minX, 1);
        QCOMPARE(minY, 1);
        QCOMPARE(side - 1 - maxX, minX);
        QCOMPARE(side - 1 - maxY, minY);
        // At least as many pixels near full colour as the ring has pixels across.
        QVERIFY2(strong >= side, qPrintable(QString::number(strong)));
        // Open over the top right quarter, drawn over the bottom left.
        const qreal c = side / 2.0;
        const qreal r = c - 1 - line / 2.0;
        const int d = qRound(r * M_SQRT1_2);
        QVERIFY(!inked(int(c) + d, int(c) - d - 1));
        QVERIFY(inked(int(c) - d - 1, int(c) + d));
        // The line's width across the middle row on the left.
        int width = 0;
        // Counts inked pixels in the left half of the middle row: for a line of 2, that is 2 or 3.
        for (int x = 0; x < side / 2; ++x)
            width += inked(x, side / 2);
        QVERIFY2(width >= line && width <= line + 1, qPrintable(QString::number(width)));
    }

    // The shared status view: what each mode shows, by accessible name, and the retry by keyboard.
    void statusViewModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("loading") << "loading" << QStringList{"正在加载文章..."} << QStringList{"重新加载", "暂无内容"};
        QTest::newRow("error") << "error" << QStringList{"加载失败", "Exception: 断网了", "重新加载"}
                               << QStringList{"正在加载文章...", "暂无内容"};
        QTest::newRow("empty") << "empty" << QStringList{"暂无内容"} << QStringList{"重新加载", "加载失败"};
        // An empty mode must show none of the names.
        QTest::newRow("none") << "" << QStringList{} << QStringList{"重新加载", "暂无内容", "正在加载文章..."};
    }

    void statusViewModes()
    {
        QFETCH(QString, mode);
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport Mirelune\nStatusView { width: 400; height: 600; loadingText: \"正在加载文章...\";"
                          " errorTitle: \"加载失败\"; errorText: \"Exception: 断网了\"; retryText: \"重新加载\";"
                          " emptyText: \"暂无内容\"; property int retries: 0; onRetry: retries++ }",
                          QUrl(QStringLiteral("qrc:/Mirelune/tests/Status.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *status = qobject_cast<QQuickItem *>(object.get());
        status->setParentItem(view->contentItem());
        // The mode is set after creation; qWait(0) processes pending events so the change takes
        // effect before the checks.
        status->setProperty("mode", mode);
        QTest::qWait(0);
        // Counted as visible only when the item is found, is visible itself and its status view is
        // visible.
        const auto visibleByName = [&](const QString &name) {
            QQuickItem *item = find(name);
            return item && item->isVisible() && status->isVisible();
        };
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        for (const QString &name : shown)
            QVERIFY2(visibleByName(name), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!visibleByName(name), qPrintable(name));
        if (mode == QLatin1String("error")) {
            // Gives the retry button focus directly; Return must then emit retry exactly once,
            // which onRetry counts.
            find(QStringLiteral("重新加载"))->forceActiveFocus();
            QTest::keyClick(view.get(), Qt::Key_Return);
            QCOMPARE(status->property("retries").toInt(), 1);
        }
    }
};

// QTEST_MAIN supplies main and creates the GUI application the view needs; including the moc
// output is needed for Q_OBJECT in a .cpp file.
QTEST_MAIN(ScreensQmlTest)
#include "tst_screens_qml.moc"
