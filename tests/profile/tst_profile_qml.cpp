// The profile tab and the screens it opens as a user meets them: the real root view, controls
// found by their accessible names, keyboard input, any QML warning a failure.
#include "accessible_items.h"
#include "window_input.h"
#include "console_capture.h"
#include "main.h"
#include "messages.h"
#include "notification_scheduler.h"
#include "screen_test_support.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using namespace ScreenScripts;

namespace {

// Builds one JSON page of `count` SMS records for the scripted log, with ids counted from page *
// 10 and a status that cycles through the three names by id % 3. For example, page 2 with count 5
// gives ids 20 to 24, and id 24 has status "SENT", the same as id 0.
QByteArray recordsPage(int page, int count, bool hasNext)
{
    QStringList records;
    const char *statuses[] = {"SENT", "SUBMITTED", "FAILED"};
    for (int i = 0; i < count; ++i) {
        // The id also goes into the event title, so each card's accessible name holds its id, and
        // the test can wait for card 24 by name alone.
        const int id = page * 10 + i;
        records << QStringLiteral(R"({"id":%1,"type":"SMS","phone":"13800138000","eventTitle":"妈妈生日 %1",)"
                                  R"("status":"%2","errorMessage":"号码暂时无法接通","createdAt":"2026-03-07T09:05:00"})")
                       .arg(id)
                       .arg(QLatin1String(statuses[id % 3]));
    }
    // totalElements is 25 on every page, which matches the handler's 10 + 10 + 5 records, so the
    // count shown after the first answer already equals the final one.
    return QStringLiteral(R"({"content":[%1],"page":%2,"totalElements":25,"hasNext":%3})")
        .arg(records.join(QLatin1Char(',')))
        .arg(page)
        .arg(hasNext ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

} // namespace

// Drives the real root QQuickView over a fresh session, navigator and view for each test. It finds
// controls by accessible name and works them mostly by keyboard, while the scripted server answers
// every request.
class ProfileQmlTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    // Test services over `server`; init builds them anew after the server is reset, so nothing
    // scripted by one test reaches the next.
    std::unique_ptr<TestSession> session;
    std::unique_ptr<InstalledNavigator> navigator;
    std::unique_ptr<QQuickView> view; // built anew for each test, over that test's services

    // Tears down in the reverse of init's order, view first and session last, so nothing built
    // later outlives what it was built over.
    void closeView()
    {
        view.reset();
        navigator.reset();
        session.reset();
    }

    // Every shown item carrying this accessible name; used where a count matters, such as the
    // three password eyes.
    QList<QQuickItem *> all(const QString &name) const
    {
        return A11y::shownNamed(view->contentItem(), name);
    }

    // When a name is shown more than once, this picks the last match. When nothing matches it
    // yields null, which is what the QTRY_VERIFY(find(...)) waits and the !find(...) absence
    // checks rely on.
    QQuickItem *find(const QString &name) const { return A11y::lastShownNamed(view->contentItem(), name); }

    // The result goes into QVERIFY, so a row that cannot be found or clicked fails at the step
    // that needed it.
    bool click(const QString &name) { return WindowInput::click(view.get(), find(name)); }

    // Focus by keyboard: Tab until the named control has it.
    bool tabTo(const QString &name)
    {
        // Passes a lookup instead of an item, so the name is looked up again on each check rather
        // than once before the first Tab.
        return WindowInput::tabTo(view.get(), [this, name] { return find(name); });
    }

    void typeText(const QString &text) { WindowInput::typeText(view.get(), text); }

    // Sets the screenshots aside at 400 x 800 and 400 x 600 when MIRELUNE_SCREENSHOTS names a directory.
    void shot(const QString &name)
    {
        // An unset or empty variable skips all picture work, so ordinary runs add no waits here.
        const QString dir = qEnvironmentVariable("MIRELUNE_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QTest::qWait(400); // let transitions settle for the picture only
        view->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral("-800.png"));
        // The second picture is taken after a real resize and then cropped to 400 x 600, so it
        // shows the layout at that height rather than the top of the taller one.
        view->resize(400, 600);
        QTest::qWait(300);
        view->grabWindow().copy(0, 0, 400, 600).save(dir + QLatin1Char('/') + name + QStringLiteral("-600.png"));
        // Restores the 800 height, so steps after the picture see the same size as before it.
        view->resize(400, 800);
        QTest::qWait(100);
    }

    // Sets the window aside as it is, when MIRELUNE_SCREENSHOTS names a directory.
    void save(const QString &name) { WindowInput::shot(view.get(), name, 400); }

    // Whether the item lies wholly inside the part of its page that shows.
    static bool inView(const QQuickItem *item)
    {
        // Climbs to the nearest Flickable ancestor. A null item, or one with no Flickable above
        // it, counts as not in view.
        const QQuickItem *page = item ? item->parentItem() : nullptr;
        while (page && !page->inherits("QQuickFlickable"))
            page = page->parentItem();
        if (!page)
            return false;
        // Maps the item's own rectangle into the Flickable's coordinates, so the content's current
        // scroll position is taken into account.
        const QRectF box = item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height()));
        // Only the vertical extent is checked. For example, in a 600-high page an item mapped to y
        // 580 with height 40 ends at 620 and is not in view.
        return box.top() >= 0 && box.bottom() <= page->height();
    }

    // Leaves each test on the signed-in home screen. The profile answer scripted here is the one
    // openProfileTab later waits to see as "小明".
    void showHomeSignedIn()
    {
        // The root stack must exist before navigation starts; otherwise start would have nothing
        // shown to act on.
        QObject *stack = view->contentItem()->findChild<QObject *>(QStringLiteral("rootStack"));
        QVERIFY(stack);
        signInThrough(server);
        server.on("GET", "/api/auth/me", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"id":7,"username":"小明","email":"ming@example.com","phone":"13800138000"})");
        });
        // Navigation starts only after sign-in, so the first screen is the home screen and not the
        // login screen.
        Services::navigator()->start(QStringLiteral("/"));
        QTRY_VERIFY(find(QStringLiteral("我的")));
    }

    // Waits for both the logout row and the refreshed name, so the tab has received the
    // /api/auth/me answer before any test step reads the card.
    void openProfileTab()
    {
        QVERIFY(click(QStringLiteral("我的")));
        QTRY_VERIFY(find(QStringLiteral("退出登录")));
        QTRY_VERIFY(find(QStringLiteral("小明")));
    }

    // Opens a screen on top of the stack as a menu row would.
    void push(const QString &screen, const QVariantMap &properties)
    {
        // Waits until the pushed screen is on top, so the caller's next lookup searches the new
        // screen.
        Services::navigator()->pushScreen(screen, properties);
        QTRY_COMPARE(Services::navigator()->current(), screen);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the run; cleanupTestCase then checks everything printed across all
        // tests.
        ConsoleCapture::install();
    }

    void init()
    {
        // Qt clears failOnWarning patterns at the end of each test function, so the catch-all
        // pattern is set again here before every test. Any warning, including QML ones, then fails
        // the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        server.reset();
        // Drops the previous test's view and services before the new ones are built over the reset
        // server.
        closeView();
        session = std::make_unique<TestSession>(server);
        navigator = std::make_unique<InstalledNavigator>();
        // The view must exist before showHomeSignedIn looks up the root stack inside it.
        view = WindowInput::showRoot();
        QVERIFY(view);
        showHomeSignedIn();
    }

    void cleanupTestCase()
    {
        // The view is closed first, so anything it prints while closing is part of the secret
        // check that follows.
        closeView();
        for (const QString &secret : {TestSecrets::password, TestSecrets::newPassword, TestSecrets::tokenHeader})
            QVERIFY2(!ConsoleCapture::contains(secret), qPrintable(secret));
    }

    void profileTabShowsCardMenuAndFooter()
    {
        openProfileTab();
        // The phone row shows the number from the scripted profile masked as "138****8000". A
        // missing row names itself in the failure message.
        for (const char *name : {"手机号 138****8000", "邮箱 ming@example.com", "短信记录", "电话记录", "资料修改", "修改密码",
                                 "关于我们", "隐私政策", "我要反馈", "Mirelune v1.0.3", "不错过任何一个重要的日子", "退出登录"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        shot(QStringLiteral("profile"));
    }

    // The last rows lie below the fold; the keyboard brings each into view, at either height, and
    // Space flips the switch.
    void lastRowsByKeyboard_data()
    {
        // Each row runs the same keyboard walk at one window height; at both heights the last row
        // starts below the fold.
        QTest::addColumn<int>("height");
        QTest::newRow("400 x 800") << 800;
        QTest::newRow("400 x 600") << 600;
    }

    void lastRowsByKeyboard()
    {
        QFETCH(int, height);
        // Answers the active-event page request with an empty list for this test.
        answer(server, "GET", "/api/event/getActive/page", 200, R"({"content":[],"hasNext":false,"totalElements":0})");
        // The scheduler reads the same preferences as the switch row, so its enabled() shows
        // whether Space reached the setting.
        NotificationScheduler scheduler(*session->preferences);
        openProfileTab();
        view->resize(400, height);
        // Waits until the root item has taken the new height, so the in-view checks below measure
        // the resized layout.
        QTRY_COMPARE(view->contentItem()->height(), qreal(height));
        // Precondition: the switch row starts outside the visible part of the page, so the check
        // after the Tab proves that the keyboard scrolled to it.
        QVERIFY(!inView(find(QStringLiteral("桌面通知"))));
        // The calendar export row comes before the switch in Tab order, and each must scroll into
        // view once it has focus.
        for (const char *name : {"导出到日历", "桌面通知"}) {
            QVERIFY2(tabTo(QString::fromUtf8(name)), name);
            QTRY_VERIFY2(inView(find(QString::fromUtf8(name))), name);
        }
        // The switch starts checked, so the Space press below must turn it off.
        QVERIFY(find(QStringLiteral("桌面通知"))->property("checked").toBool());
        save(QStringLiteral("profile-last-rows-%1").arg(height));

        // Space goes to the focused switch row left by the last tabTo.
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_VERIFY(!scheduler.enabled());
        QVERIFY(!find(QStringLiteral("桌面通知"))->property("checked").toBool());
        QTest::keyClick(view.get(), Qt::Key_Tab); // the switch off, seen without the row's focus shade
        save(QStringLiteral("profile-switch-off-%1").arg(height));

        // The logout row is still reachable by Tab after the switch, and the page scrolls to it as
        // well.
        QVERIFY(tabTo(QStringLiteral("退出登录")));
        QTRY_VERIFY(inView(find(QStringLiteral("退出登录"))));
        save(QStringLiteral("profile-end-%1").arg(height));
        // Restores the default height for the tests that follow.
        view->resize(400, 800);
    }

    void logoutDialogByKeyboard()
    {
        openProfileTab();
        QVERIFY(tabTo(QStringLiteral("退出登录")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("确定要退出登录吗？")));
        // The dialog opens with focus on "取消", so a second Return would only close it.
        QVERIFY(find(QStringLiteral("取消"))->hasActiveFocus());
        shot(QStringLiteral("logout-dialog"));
        QTest::keyClick(view.get(), Qt::Key_Escape); // closes, nothing else
        QTRY_VERIFY(!find(QStringLiteral("确定要退出登录吗？")));
        // Escape closed the dialog without signing out.
        QVERIFY(Services::auth().isLoggedIn());

        QVERIFY(tabTo(QStringLiteral("退出登录")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("确定要退出登录吗？")));
        // A single Tab moves focus from "取消" to "退出".
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("退出"))->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Return);
        // Confirming leaves the login screen as the only entry on the stack.
        QTRY_COMPARE(Services::navigator()->screens(), QStringList{QStringLiteral("LoginScreen")});
        QTRY_VERIFY(find(QStringLiteral("登 录")));
        QVERIFY(!Services::auth().isLoggedIn());
    }

    void privacyDialogByKeyboard()
    {
        // Content with HTML tags and an &nbsp; entity, so the test can check how the dialog text
        // is cleaned.
        answer(server, "GET", "/api/index", 200,
               R"({"code":0,"data":{"info":{"content":"<h3>隐私政策</h3><p>我们重视您的隐私。&nbsp;不会出售您的数据。</p>"}}})");
        openProfileTab();
        QVERIFY(tabTo(QStringLiteral("隐私政策")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        // The tags are gone and the &nbsp; reads as a plain space. The heading and the paragraph
        // join with nothing between them.
        QTRY_VERIFY(find(QStringLiteral("隐私政策我们重视您的隐私。 不会出售您的数据。")));
        QVERIFY(find(QStringLiteral("关闭")));
        shot(QStringLiteral("privacy"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("关闭")));

        // Each opening of the dialog requests the page again, so the second opening meets this
        // error answer.
        answer(server, "GET", "/api/index", 500, "{}");
        QVERIFY(tabTo(QStringLiteral("隐私政策")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("加载失败，请稍后重试")));
        // The raw exception chain is not shown to the user; only the short failure text is.
        QVERIFY(!find(QStringLiteral("错误: Exception: 网络请求失败: Exception: HTTP 500")));
        shot(QStringLiteral("privacy-failed"));
        QVERIFY(click(QStringLiteral("关闭")));
        QTRY_VERIFY(!find(QStringLiteral("关闭")));
        // One request for each opening, so a failed load is not served from the earlier success.
        QCOMPARE(server.requestsTo("/api/index").size(), 2);
    }

    void profileFormShowsItsChecks()
    {
        openProfileTab();
        QVERIFY(click(QStringLiteral("资料修改")));
        QTRY_VERIFY(find(QStringLiteral("基本资料")));
        for (const char *name : {"返回", "请输入用户名", "请输入邮箱", "保存资料", "注销账号", "永久注销账号"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        // The profile form opens without the password section.
        QVERIFY(!find(QStringLiteral("请输入原密码")));
        QQuickItem *username = find(QStringLiteral("请输入用户名"));
        QCOMPARE(username->property("text").toString(), QStringLiteral("小明"));
        // End then Backspace trims "小明" to one character, which breaks the username length rule.
        username->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_End);
        QTest::keyClick(view.get(), Qt::Key_Backspace);
        find(QStringLiteral("请输入邮箱"))->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_End);
        typeText(QStringLiteral("#"));
        QTest::keyClick(view.get(), Qt::Key_Home);
        typeText(QStringLiteral("王"));
        QTest::keyClick(view.get(), Qt::Key_Return); // Enter saves
        QTRY_VERIFY(find(QStringLiteral("用户名至少2个字符")));
        QVERIFY(find(QStringLiteral("请输入有效的邮箱地址")));
        // The checks stop the save before any request is sent.
        QCOMPARE(server.requestsTo("/api/auth/profile").size(), 0);
        shot(QStringLiteral("edit-profile-checks"));

        // Esc leaves; the card is read again.
        answer(server, "GET", "/api/auth/me", 200, R"({"id":7,"username":"小明同学","email":"ming@example.com"})");
        // Leaving the form makes the tab ask for the user again, which is why the new name appears
        // without further input.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(find(QStringLiteral("退出登录")));
        QTRY_VERIFY(find(QStringLiteral("小明同学")));
    }

    void passwordFormByKeyboard()
    {
        openProfileTab();
        QVERIFY(click(QStringLiteral("修改密码")));
        QTRY_VERIFY(find(QStringLiteral("请输入原密码")));
        QVERIFY(!find(QStringLiteral("基本资料")));
        QVERIFY(!find(QStringLiteral("永久注销账号")));
        // Each of the three password fields has its own eye button.
        QCOMPARE(all(QStringLiteral("显示密码")).size(), 3);
        // The Tab order runs old password, new password, then confirmation.
        QVERIFY(tabTo(QStringLiteral("请输入原密码")));
        typeText(QStringLiteral("old"));
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("至少8位，含字母和数字"))->hasActiveFocus());
        typeText(QStringLiteral("abcdefgh"));
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("请再次输入新密码"))->hasActiveFocus());
        typeText(QStringLiteral("abcdefgh"));
        // Return submits; eight letters pass the length rule but fail the letters-and-digits rule.
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("密码必须包含字母和数字")));
        shot(QStringLiteral("change-password-checks"));
        // Each eye shows only its own field.
        QVERIFY(click(QStringLiteral("显示密码")));
        QTRY_COMPARE(all(QStringLiteral("隐藏密码")).size(), 1);
        QCOMPARE(find(QStringLiteral("请再次输入新密码"))->property("displayText").toString(), QStringLiteral("abcdefgh"));
        // The password was never sent, because the check failed first.
        QCOMPARE(server.requestsTo("/api/auth/profile").size(), 0);
    }

    void deletionDialogsByKeyboard()
    {
        // The deletion request is scripted from the start, so a request sent in the first, refused
        // attempt would show up in the count below.
        answer(server, "DELETE", "/api/auth/account", 200, R"({"message":"账号已注销"})");
        openProfileTab();
        QVERIFY(click(QStringLiteral("资料修改")));
        QTRY_VERIFY(find(QStringLiteral("永久注销账号")));
        QVERIFY(tabTo(QStringLiteral("永久注销账号")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("确认注销")));
        shot(QStringLiteral("delete-warning"));
        // One Tab from the warning's starting focus reaches "确认注销".
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("确认注销"))->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("请输入：注销")));
        // Focus moves into the word field after the dialog opens, hence the wait.
        QTRY_VERIFY(find(QStringLiteral("请输入：注销"))->hasActiveFocus());
        // Its text stands as far from the border as in the other fields.
        QCOMPARE(find(QStringLiteral("请输入：注销"))->property("leftPadding").toReal(), 12.0);
        QVERIFY(find(QStringLiteral("永久删除")));
        // A blank inside the word: the dialog closes and nothing happens.
        typeText(QStringLiteral("注 销"));
        // Return in the field submits what was typed; with a blank inside the word, the dialog
        // closes without a request.
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(!find(QStringLiteral("永久删除")));
        QCOMPARE(server.requestsTo("/api/auth/account").size(), 0);
        QCOMPARE(Services::navigator()->current(), QStringLiteral("EditProfileScreen"));

        QVERIFY(tabTo(QStringLiteral("永久注销账号")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("确认注销")));
        QVERIFY(click(QStringLiteral("确认注销")));
        QTRY_VERIFY(find(QStringLiteral("请输入：注销")));
        // Blanks around the word are accepted, unlike a blank inside it.
        typeText(QStringLiteral(" 注销 "));
        shot(QStringLiteral("delete-confirm"));
        // Two Tabs lead from the word field to "永久删除".
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(find(QStringLiteral("永久删除"))->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Return);
        // A successful deletion leaves only the login screen on the stack.
        QTRY_COMPARE(Services::navigator()->screens(), QStringList{QStringLiteral("LoginScreen")});
        QCOMPARE(server.requestsTo("/api/auth/account").size(), 1);
    }

    void smsLogPagesAndStates()
    {
        // The log serves pages 0 and 1 with ten records each and page 2 with five, 25 records in
        // all across three pages.
        server.on("GET", "/api/usage/sms", [](const RecordedRequest &request) {
            const int page = QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(QStringLiteral("page")).toInt();
            return ScriptedResponse::json(200, recordsPage(page, page < 2 ? 10 : 5, page < 2));
        });
        openProfileTab();
        QVERIFY(tabTo(QStringLiteral("短信记录")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("共 25 条记录")));
        // The count comes with the answer; the cards with the list's next layout.
        QTRY_VERIFY(find(QStringLiteral("妈妈生日 0，2026-03-07 09:05，成功")));
        QVERIFY(find(QStringLiteral("妈妈生日 1，2026-03-07 09:05，发送中")));
        QVERIFY(find(QStringLiteral("刷新")));
        shot(QStringLiteral("sms-log"));
        // Down the list by keyboard: the next pages come as the end nears.
        QQuickItem *list = view->contentItem()->findChild<QQuickItem *>(QStringLiteral("recordList"));
        QVERIFY(list);
        list->forceActiveFocus();
        const QString lastCard = QStringLiteral("妈妈生日 24，2026-03-07 09:05，成功");
        // Stops at 100 presses at most, or as soon as the last card is shown.
        for (int i = 0; i < 100 && !find(lastCard); ++i) {
            QTest::keyClick(view.get(), Qt::Key_Down);
            QTest::qWait(10); // let a page that was asked for arrive
        }
        QVERIFY(find(lastCard));
        // All 25 records are in the list and none is repeated.
        QCOMPARE(list->property("count").toInt(), 25);
        QVERIFY(!find(QStringLiteral("加载中...")));
        // Exactly three page requests: no page was asked for twice while the keyboard moved on.
        QCOMPARE(server.requestsTo("/api/usage/sms").size(), 3);

        answer(server, "GET", "/api/usage/sms", 500, R"({"message":"数据库忙"})");
        QVERIFY(click(QStringLiteral("刷新")));
        // The backend's message is shown after the log's own prefix.
        QTRY_VERIFY(find(QStringLiteral("获取短信记录失败: 数据库忙")));
        QVERIFY(find(QStringLiteral("重试")));
        shot(QStringLiteral("sms-log-error"));
        // An empty first page on retry gives the empty state, not the error state.
        answer(server, "GET", "/api/usage/sms", 200, R"({"content":[],"page":0,"totalElements":0,"hasNext":false})");
        QVERIFY(click(QStringLiteral("重试")));
        QTRY_VERIFY(find(QStringLiteral("暂无短信记录")));
        shot(QStringLiteral("sms-log-empty"));
        // Escape returns from the log to the profile tab.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(find(QStringLiteral("退出登录")));
    }

    void voiceLogEmpty()
    {
        answer(server, "GET", "/api/usage/voice", 200, R"({"content":[],"page":0,"totalElements":0,"hasNext":false})");
        openProfileTab();
        QVERIFY(click(QStringLiteral("电话记录")));
        QTRY_VERIFY(find(QStringLiteral("暂无电话记录")));
        // The screen's title repeats the menu row's name.
        QVERIFY(find(QStringLiteral("电话记录")));
        shot(QStringLiteral("voice-log-empty"));
    }

    void userListAndItsError()
    {
        // The second user has an empty name, which the list shows as "未命名用户".
        answer(server, "GET", "/api/user/getAll", 200,
               R"([{"id":1,"username":"admin","email":"admin@mirelune.example","phone":"13800138000","createdAt":"2026-01-01T00:00:00"},)"
               R"({"id":2,"username":"","createdAt":"2026-01-02T08:00:00"},{"id":3,"username":"小红","phone":"13900139000"}])");
        // The user list is opened directly by route, not through the profile menu.
        Services::navigator()->pushNamed(QStringLiteral("/users"));
        QTRY_VERIFY(find(QStringLiteral("admin")));
        for (const char *name : {"用户管理", "小红", "未命名用户", "添加用户（暂不可用）", "编辑（暂不可用）"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        shot(QStringLiteral("users"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("用户管理")));

        // The second opening meets a refusal.
        answer(server, "GET", "/api/user/getAll", 403, R"({"message":"没有权限执行此操作"})");
        Services::navigator()->pushNamed(QStringLiteral("/users"));
        // Unlike the SMS log, this screen shows the whole chain of nested exception texts.
        QTRY_VERIFY(find(QStringLiteral("加载用户列表失败: Exception: 获取用户列表失败: Exception: 没有权限执行此操作")));
        QVERIFY(find(QStringLiteral("重试")));
        // No users from the earlier successful load are shown with the error.
        QVERIFY(!find(QStringLiteral("admin")));
        shot(QStringLiteral("users-error"));
    }
};

// QTEST_MAIN provides the application object the QQuickView needs.
QTEST_MAIN(ProfileQmlTest)
#include "tst_profile_qml.moc"
