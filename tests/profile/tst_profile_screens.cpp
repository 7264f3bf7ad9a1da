// The state objects of the profile tab, profile editing, the notification logs and the user
// list, driven directly against the scripted loopback peer.
#include "console_capture.h"
#include "edit_profile_screen.h"
#include "messages.h"
#include "paged_list_model.h"
#include "profile_screen.h"
#include "screen_test_support.h"
#include "terms_dialog_state.h"
#include "usage_records_screen.h"
#include "users_screen.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace ScreenScripts;

namespace {

// One log page of `count` SMS records numbered from `first`.
QByteArray usagePage(int page, int first, int count, bool hasNext, int total)
{
    // Every record is "SENT" with ids first to first + count - 1, so a test can check which page
    // an item came from by its id.
    QStringList records;
    for (int i = 0; i < count; ++i)
        records << QStringLiteral(R"({"id":%1,"type":"SMS","phone":"13800138000","eventTitle":"提醒%1",)"
                                  R"("status":"SENT","createdAt":"2026-03-07T09:05:00"})")
                       .arg(first + i);
    // The page size is always written as 10, whatever `count` is, and the total comes from the
    // caller.
    return QStringLiteral(R"({"content":[%1],"page":%2,"size":10,"totalElements":%3,"hasNext":%4})")
        .arg(records.join(QLatin1Char(',')))
        .arg(page)
        .arg(total)
        .arg(hasNext ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// A request without a page parameter reads as page 0, since converting an empty value gives 0.
int pageOf(const RecordedRequest &request)
{
    return QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(QStringLiteral("page")).toInt();
}

} // namespace

// Drives the screen state objects directly, with no QML. Each test builds its own session and
// navigator over the scripted server, and shown message bars are counted through a spy on the
// shared bar.
class ProfileScreensTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    Messages bar;                         // the one message bar of the test run
    std::unique_ptr<QSignalSpy> messages; // message bars shown during the test

    // The text of the last bar recorded by the spy; the spy is rebuilt in init, so only this
    // test's bars count.
    QString lastMessage() const { return ScreenScripts::lastShown(*messages); }
    static QString sentMember(const RecordedRequest &r, const char *member) { return ScreenScripts::sentMember(r, member); }

    // Signs in as alice (id 7, phone 13800138000, a@example.com).
    void signIn() { signInThrough(server); }

    // A log whose pages the peer answers from the query: `pages` pages of 10, the last one 5; the
    // answer to heldPage is kept back until the test releases it.
    void scriptLog(int pages, int heldPage = -1)
    {
        // Captures by value, so the handler keeps `pages` and `heldPage` after scriptLog returns.
        server.on("GET", "/api/usage/sms", [=](const RecordedRequest &request) {
            const int page = pageOf(request);
            // Any page at or beyond pages - 1 answers as the last one, with five records and no
            // next page.
            const bool last = page >= pages - 1;
            // The total is (pages - 1) * 10 + 5. For example, scriptLog(3) reports 25, which
            // matches pages 0 and 1 of ten records and page 2 of five.
            const QByteArray body = usagePage(page, page * 10, last ? 5 : 10, !last, (pages - 1) * 10 + 5);
            // The held page's answer waits on the server until the test calls release.
            return page == heldPage ? ScriptedResponse::held(200, body) : ScriptedResponse::json(200, body);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
        // Installs only the message bar for the whole run; sessions and navigators are made by
        // each test.
        Services::install({nullptr, nullptr, &bar});
    }

    // The reset server, cleared console and new spy make every test start with no requests, log
    // lines or bars recorded.
    void init()
    {
        server.reset();
        ConsoleCapture::clear();
        // The spy is replaced for each test, so lastMessage and the size checks never see an
        // earlier test's bars.
        messages = std::make_unique<QSignalSpy>(&bar, &Messages::shown);
    }

    void cleanup()
    {
        // Checked after every test rather than once per run, so a leak is reported against the
        // test that printed it.
        for (const QString &secret : {TestSecrets::password, TestSecrets::newPassword, TestSecrets::tokenHeader})
            QVERIFY2(!ConsoleCapture::contains(secret), qPrintable(secret));
    }

    // ---- profile tab ----

    void userCard_data()
    {
        QTest::addColumn<QByteArray>("user"); // JSON, or empty for no user
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("showPhone");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");

        // With no user at all, the card shows "未登录" for both name and phone, and the fallback
        // e-mail text.
        QTest::newRow("no user") << QByteArray() << "未登录" << false << "未登录" << "未设置邮箱";
        // Without a name, the masked phone becomes the name and the separate phone line is hidden.
        QTest::newRow("no name: masked phone is the name")
            << QByteArray(R"({"id":1,"username":"","phone":"13800138000","email":"a@b.cn"})") << "138****8000" << false
            << "138****8000" << "a@b.cn";
        QTest::newRow("name and phone") << QByteArray(R"({"id":1,"username":"小明","phone":"13800138000"})") << "小明"
                                        << true << "138****8000" << "未设置邮箱";
        // A number starting with a country prefix is shown as written, not masked.
        QTest::newRow("phone with country prefix unmasked")
            << QByteArray(R"({"id":1,"username":"ming","phone":"+8613800138000"})") << "ming" << true
            << "+8613800138000" << "未设置邮箱";
        // With a name but no phone, the phone line is shown and reads "未登录".
        QTest::newRow("name without phone") << QByteArray(R"({"id":1,"username":"ming"})") << "ming" << true << "未登录"
                                            << "未设置邮箱";
        QTest::newRow("no name and no phone") << QByteArray(R"({"id":1,"username":""})") << "未登录" << false
                                              << "未登录" << "未设置邮箱";
        // An empty e-mail string is treated the same as no e-mail.
        QTest::newRow("empty e-mail reads as none") << QByteArray(R"({"id":1,"username":"ming","email":""})") << "ming"
                                                    << true << "未登录" << "未设置邮箱";
        // Only the eleven-digit number was masked in these rows; ten digits are shown as written,
        // here as the name.
        QTest::newRow("ten-digit phone unmasked") << QByteArray(R"({"id":1,"username":"","phone":"1380013800"})")
                                                  << "1380013800" << false << "1380013800" << "未设置邮箱";
    }

    void userCard()
    {
        QFETCH(QByteArray, user);
        // An empty optional is the no-user case; every other row parses its JSON into a User.
        std::optional<User> session;
        if (!user.isEmpty())
            session = User::fromJson(*parseJson(QString::fromUtf8(user)));
        // The card is computed from the given user alone, with no session or server.
        const ProfileCard card = ProfileScreenState::card(session);
        QTEST(card.displayName, "name");
        QTEST(card.showPhone, "showPhone");
        QTEST(card.phoneText, "phone");
        QTEST(card.emailText, "email");
    }

    void cardFollowsTheRefreshedUser()
    {
        TestSession session(server);
        signIn();
        // The navigator knows two screens here; the test waits for pushes and pops on it.
        TestNavigator navigator({QStringLiteral("HomeScreen"), QStringLiteral("LoginScreen")});
        answer(server, "GET", "/api/auth/me", 200, R"({"id":7,"username":"bob","email":"bob@x.cn","phone":"13800138000"})");
        ProfileScreenState state;
        QCOMPARE(state.displayName(), QStringLiteral("alice")); // the session's user at once
        // Starting the state is what asks for /api/auth/me; before that, the name comes from the
        // session's user.
        state.start();
        QTRY_COMPARE(state.displayName(), QStringLiteral("bob"));
        QCOMPARE(state.emailText(), QStringLiteral("bob@x.cn"));

        // Leaving "资料修改" in any way reads the user again; leaving "修改密码" does not.
        answer(server, "GET", "/api/auth/me", 200, R"({"id":7,"username":"carol","email":"c@x.cn"})");
        // The password row pushes the same screen as the profile row, only with the other section
        // shown.
        state.activate(ProfileScreenState::ChangePassword);
        QCOMPARE(navigator->current(), QStringLiteral("EditProfileScreen"));
        navigator->pop();
        state.activate(ProfileScreenState::EditProfile);
        QCOMPARE(navigator->current(), QStringLiteral("EditProfileScreen"));
        // Pushing a screen does not ask for the user; only one request has been made so far.
        QCOMPARE(server.requestsTo("/api/auth/me").size(), 1);
        // Popping the profile editor is what triggers the second read.
        navigator->pop();
        QTRY_COMPARE(state.displayName(), QStringLiteral("carol"));
        QCOMPARE(server.requestsTo("/api/auth/me").size(), 2);
    }

    void refreshFailureKeepsTheUser()
    {
        TestSession session(server);
        // A token without a user id: the failed refresh has nothing better than the present user.
        signInThrough(server, 3600, makeJwt(R"({"n":1})"));
        // The refresh fails with a server error.
        answer(server, "GET", "/api/auth/me", 500, R"({"message":"炸了"})");
        ProfileScreenState state;
        QSignalSpy changed(&state, &ProfileScreenState::userChanged);
        state.start();
        QTRY_VERIFY(changed.size() >= 2); // once at the start, once after the answer
        // After the failed refresh, the card still shows the signed-in user's name and e-mail.
        QCOMPARE(state.displayName(), QStringLiteral("alice"));
        QCOMPARE(state.emailText(), QStringLiteral("a@example.com"));
    }

    void menuRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("properties");
        // Both log rows push the same screen; only the "type" property tells them apart.
        QTest::newRow("短信记录") << int(ProfileScreenState::SmsLog) << "UsageRecordsScreen"
                              << QVariantMap{{"type", "sms"}};
        QTest::newRow("电话记录") << int(ProfileScreenState::VoiceLog) << "UsageRecordsScreen"
                              << QVariantMap{{"type", "voice"}};
        // The two edit rows differ only in which section they show.
        QTest::newRow("资料修改") << int(ProfileScreenState::EditProfile) << "EditProfileScreen"
                              << QVariantMap{{"showProfileSection", true}, {"showPasswordSection", false}};
        QTest::newRow("修改密码") << int(ProfileScreenState::ChangePassword) << "EditProfileScreen"
                              << QVariantMap{{"showProfileSection", false}, {"showPasswordSection", true}};
        QTest::newRow("关于我们") << int(ProfileScreenState::About) << "AboutScreen" << QVariantMap{};
        QTest::newRow("我要反馈") << int(ProfileScreenState::Feedback) << "FeedbackScreen" << QVariantMap{};
    }

    void menuRows()
    {
        QFETCH(int, row);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, properties);
        TestSession session(server);
        TestNavigator navigator({QStringLiteral("HomeScreen"), QStringLiteral("LoginScreen")});
        // The push is seen through the navigator's request signal, with the operation name, the
        // list of screen URLs and the properties.
        QSignalSpy operations(&navigator.navigator, &Navigator::operationRequested);
        ProfileScreenState state;
        state.activate(row);
        // Each row asks for exactly one navigation.
        QCOMPARE(operations.size(), 1);
        QCOMPARE(operations.at(0).at(0).toString(), QStringLiteral("push"));
        QCOMPARE(operations.at(0).at(1).toStringList(), QStringList{Navigator::screenUrl(screen)});
        QCOMPARE(operations.at(0).at(2).toMap(), properties);
        // The data tag is the expected menu title, so this also checks that the row index matches
        // the menu order.
        QCOMPARE(state.menuItems().at(row).value<ProfileMenuItem>().title, QString::fromUtf8(QTest::currentDataTag()));
    }

    void menuRowsInOrderWithTheirEnds()
    {
        const QList<ProfileMenuItem> menu = ProfileScreenState::menu();
        QStringList titles;
        for (const ProfileMenuItem &item : menu) {
            titles << item.title;
            // The flags are compared by address within the same list, so only the first element
            // may have `first` set and only the last may have `last` set.
            QCOMPARE(item.first, &item == &menu.first());
            QCOMPARE(item.last, &item == &menu.last());
        }
        // Nine rows in this order; the enum values used as row indexes must follow it.
        QCOMPARE(titles, (QStringList{"短信记录", "电话记录", "资料修改", "修改密码", "关于我们", "隐私政策", "我要反馈", "导出到日历",
                                      "桌面通知"}));
        // The privacy row has its own accent colour, and the test pins its exact value.
        QCOMPARE(menu.at(ProfileScreenState::Privacy).accent, QColor(0x00, 0x96, 0x88));
    }

    void privacyRowAsksForTheDialog()
    {
        TestSession session(server);
        ProfileScreenState state;
        // The privacy row does not navigate; it asks for a dialog with a title and a URL.
        QSignalSpy asked(&state, &ProfileScreenState::privacyDialogRequested);
        state.activate(ProfileScreenState::Privacy);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("隐私政策"));
        // The URL is built from the server's origin with id=2.
        QCOMPARE(asked.at(0).at(1).toString(), server.origin() + QStringLiteral("/api/index?id=2"));
    }

    void privacyDialog_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("content");
        // Tags are stripped, and with nbsp-as-space on, the entity becomes a space.
        QTest::newRow("tags gone, nbsp a space")
            << ScriptedResponse::json(200, R"({"code":0,"data":{"info":{"content":"<p>隐私&nbsp;政策</p>"}}})")
            << int(TermsDialogState::Loaded) << "隐私 政策";
        // Only &nbsp; is converted; other entities such as &amp; stay as written, and two &nbsp;
        // give two spaces.
        QTest::newRow("other entities as written")
            << ScriptedResponse::json(200, R"({"data":{"info":{"content":"a&amp;b&nbsp;&nbsp;c"}}})")
            << int(TermsDialogState::Loaded) << "a&amp;b  c";
        // A 500 answer fails even though its body holds content.
        QTest::newRow("status 500") << ScriptedResponse::json(500, R"({"code":0,"data":{"info":{"content":"x"}}})")
                                    << int(TermsDialogState::Failed) << "";
        // A JSON answer without data or info loads with empty content rather than failing.
        QTest::newRow("no data") << ScriptedResponse::json(200, R"({"code":0})") << int(TermsDialogState::Loaded) << "";
        QTest::newRow("data without info") << ScriptedResponse::json(200, R"({"code":0,"data":{}})")
                                           << int(TermsDialogState::Loaded) << "";
        // A body that is not JSON fails, as does a dropped connection.
        QTest::newRow("not JSON") << ScriptedResponse::json(200, "<html>") << int(TermsDialogState::Failed) << "";
        QTest::newRow("connection dropped") << ScriptedResponse::close() << int(TermsDialogState::Failed) << "";
    }

    void privacyDialog()
    {
        QFETCH(ScriptedResponse, response);
        TestSession session(server);
        // The handler captures the fetched response by value, so every row's answer stays valid
        // for the request.
        server.on("GET", "/api/index", [response](const RecordedRequest &) { return response; });
        TermsDialogState state;
        // The &nbsp;-to-space conversion the rows expect depends on this setting.
        state.setNbspAsSpace(true);
        state.setUrl(TermsDialogState::addressFor(QStringLiteral("隐私政策")));
        state.load();
        // Waits only until loading ends, then compares both the phase and the content.
        QTRY_VERIFY(state.phase() != TermsDialogState::Loading);
        QTEST(int(state.phase()), "phase");
        QTEST(state.content(), "content");
        const RecordedRequest sent = server.requestsTo("/api/index").constFirst();
        // The title's address becomes the query id=2.
        QCOMPARE(sent.query, QByteArray("id=2"));
        // The request carries no Authorization header even though a session exists.
        QVERIFY(!sent.hasHeader("Authorization"));
    }

    void logoutWithBackendDownLeavesOnlyLogin()
    {
        // The server is held in a pointer so it can be destroyed partway through the test.
        auto backend = std::make_unique<ScriptedServer>();
        TestSession session(*backend);
        signInThrough(*backend);
        backend.reset(); // nothing listens any more: sign-out must not need the backend
        TestNavigator navigator({QStringLiteral("HomeScreen"), QStringLiteral("LoginScreen")});
        // The stack is reset to the home screen with the log screen pushed above it, so sign-out
        // must clear more than one screen.
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/"));
        navigator->pushScreen(QStringLiteral("UsageRecordsScreen"));
        ProfileScreenState state;
        state.logout();
        // The logging-out flag is set at once, before the navigation finishes.
        QVERIFY(state.loggingOut());
        QTRY_COMPARE(navigator->screens(), QStringList{QStringLiteral("LoginScreen")});
        QVERIFY(!Services::auth().isLoggedIn());
        QVERIFY(!Services::auth().currentUser());
        // Signing out with the backend gone shows no message bar.
        QVERIFY(messages->isEmpty());
    }

    // ---- profile and password forms ----

    void profileChecks_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("emailError");
        QTest::newRow("valid") << "小明" << "ming@example.com" << "" << "";
        // Empty fields and fields of blanks give the "please enter" messages.
        QTest::newRow("empty") << "" << "" << "请输入用户名" << "请输入邮箱";
        QTest::newRow("blanks only") << "   " << "  " << "请输入用户名" << "请输入邮箱";
        // The username is trimmed before its length is checked, and one emoji counts as one
        // character.
        QTest::newRow("one character after trimming") << " 明 " << "a@b.cn" << "用户名至少2个字符" << "";
        QTest::newRow("one emoji is one character") << "🎂" << "a@b.cn" << "用户名至少2个字符" << "";
        // An e-mail needs a dot after the at sign, and letters outside ASCII before it are
        // refused.
        QTest::newRow("no dot after the at sign") << "ming" << "ming@example" << "" << "请输入有效的邮箱地址";
        QTest::newRow("Chinese before the at sign") << "ming" << "小明@example.com" << "" << "请输入有效的邮箱地址";
        // A valid address at the start is accepted even when other characters follow it.
        QTest::newRow("valid beginning, other characters after") << "ming" << "ming@example.com-cn" << "" << "";
        // A hyphen before the at sign is refused, and so is a full-width letter.
        QTest::newRow("hyphen before the at sign") << "ming" << "ming-li@example.com" << "" << "请输入有效的邮箱地址";
        // Blanks around the address are trimmed before the check.
        QTest::newRow("blanks around the address") << "ming" << "  ming@example.com " << "" << "";
        QTest::newRow("full-width letters") << "ming" << "ｍing@example.com" << "" << "请输入有效的邮箱地址";
    }

    void profileChecks()
    {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, usernameError);
        QFETCH(QString, emailError);
        TestSession session(server);
        signIn();
        EditProfileScreenState state;
        state.setUsername(username);
        state.setEmail(email);
        // The PUT is scripted before the save, so a valid save gets an answer.
        answer(server, "PUT", "/api/auth/profile", 200, R"({"id":7,"username":"x","email":"x@y.cn"})");
        state.saveProfile();
        QCOMPARE(state.usernameError(), usernameError);
        QCOMPARE(state.emailError(), emailError);
        const bool valid = usernameError.isEmpty() && emailError.isEmpty();
        // The checks run at once: the state is busy right after saveProfile exactly when both
        // fields passed.
        QCOMPARE(state.busy(), valid);
        if (valid) {
            QTRY_VERIFY(!state.busy());
            const RecordedRequest sent = server.requestsTo("/api/auth/profile").constFirst();
            // The trimmed values are what go to the server.
            QCOMPARE(sentMember(sent, "username"), username.trimmed());
            QCOMPARE(sentMember(sent, "email"), email.trimmed());
        } else {
            // A failed check sends nothing at all, not even a profile read.
            QCOMPARE(server.requests().size(), 0);
        }
    }

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message"); // empty: sent

        // An empty old password is refused, but one made only of blanks passes.
        QTest::newRow("no old password") << "" << "abc12345" << "abc12345" << "请输入原密码";
        QTest::newRow("blank old password passes") << "   " << "abc12345" << "abc12345" << "";
        // The new password needs at least eight characters.
        QTest::newRow("seven characters") << "old" << "abc1234" << "abc1234" << "新密码长度至少8位";
        QTest::newRow("seven characters, no digit") << "old" << "abcdefg" << "abcdefg" << "新密码长度至少8位";
        // It also needs both letters and digits; a full-width digit does not count as a digit.
        QTest::newRow("eight letters") << "old" << "abcdefgh" << "abcdefgh" << "密码必须包含字母和数字";
        QTest::newRow("eight digits") << "old" << "12345678" << "12345678" << "密码必须包含字母和数字";
        QTest::newRow("three letters five digits") << "old" << "abc12345" << "abc12345" << "";
        QTest::newRow("full-width digit is no digit") << "old" << "abcdefg１" << "abcdefg１" << "密码必须包含字母和数字";
        // The confirmation must equal the new password.
        QTest::newRow("confirmation differs") << "old" << "abc12345" << "abc12346" << "两次输入的密码不一致";
        // Rules are checked in order: the old password first, then length, then letters and
        // digits, then the confirmation; only the first failing rule's message is shown.
        QTest::newRow("old checked first") << "" << "abc" << "x" << "请输入原密码";
        QTest::newRow("length before letters and digits") << "old" << "abc" << "abc" << "新密码长度至少8位";
    }

    void passwordChecks()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        TestSession session(server);
        signIn();
        answer(server, "PUT", "/api/auth/profile", 200, R"({"message":"ok"})");
        EditProfileScreenState state;
        state.setOldPassword(oldPassword);
        state.setNewPassword(newPassword);
        state.setConfirmPassword(confirmation);
        state.changePassword();
        if (message.isEmpty()) {
            QTRY_COMPARE(server.requestsTo("/api/auth/profile").size(), 1);
            const RecordedRequest sent = server.requestsTo("/api/auth/profile").constFirst();
            // Exactly as typed: blanks are not trimmed away.
            QCOMPARE(sentMember(sent, "oldPassword"), oldPassword);
            QCOMPARE(sentMember(sent, "newPassword"), newPassword);
        } else {
            // A failed check shows its message in the error colour, leaves the state idle and
            // sends nothing.
            QCOMPARE(lastMessage(), message);
            QCOMPARE(messages->constLast().at(1).value<QColor>(), EditProfileScreenState::kErrorBar);
            QVERIFY(!state.busy());
            QCOMPARE(server.requests().size(), 0);
        }
    }

    void noUserNothingSent()
    {
        // No sign-in here, so the session has no user.
        TestSession session(server);
        EditProfileScreenState state;
        state.setUsername(QStringLiteral("ming"));
        state.setEmail(QStringLiteral("m@x.cn"));
        state.saveProfile();
        QCOMPARE(lastMessage(), QStringLiteral("无法获取用户信息，请重新登录"));
        state.setOldPassword(QStringLiteral("old"));
        state.setNewPassword(QStringLiteral("abc12345"));
        state.setConfirmPassword(QStringLiteral("abc12345"));
        state.changePassword();
        // Each attempt shows the same bar once, which makes two in all.
        QCOMPARE(messages->size(), 2);
        QCOMPARE(lastMessage(), QStringLiteral("无法获取用户信息，请重新登录"));
        QCOMPARE(server.requests().size(), 0);
    }

    void passwordChangeEmptiesFieldsOnlyOnSuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("success") << 200 << "密码修改成功" << true;
        // A 403 shows its own fixed text; the body's message is not what is shown.
        QTest::newRow("refused") << 403 << "修改密码失败: 没有权限执行此操作" << false;
        // A 400 shows the body's message after the operation's prefix.
        QTest::newRow("wrong old password") << 400 << "修改密码失败: 原密码错误" << false;
    }

    void passwordChangeEmptiesFieldsOnlyOnSuccess()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, emptied);
        TestSession session(server);
        signIn();
        // The 403 row's body holds the success text, which shows that the message shown for 403
        // does not come from the body.
        answer(server, "PUT", "/api/auth/profile", status,
               status == 400 ? R"({"message":"原密码错误"})" : R"({"message":"密码修改成功"})");
        EditProfileScreenState state;
        state.setOldPassword(TestSecrets::password);
        state.setNewPassword(TestSecrets::newPassword);
        state.setConfirmPassword(TestSecrets::newPassword);
        state.changePassword();
        // The state is busy as soon as the request is sent and idle once the answer arrives.
        QVERIFY(state.busy());
        QTRY_VERIFY(!state.busy());
        QCOMPARE(lastMessage(), message);
        QCOMPARE(messages->constLast().at(1).value<QColor>(),
                 emptied ? EditProfileScreenState::kSuccessBar : EditProfileScreenState::kErrorBar);
        // Argument 1 of the bar is its colour, 2 its duration in milliseconds and 4 its icon name.
        QCOMPARE(messages->constLast().at(2).toInt(), 3000);
        QCOMPARE(messages->constLast().at(4).toString(),
                 emptied ? QStringLiteral("check_circle_outline") : QStringLiteral("error_outline"));
        // All three fields are emptied on success only.
        QCOMPARE(state.oldPassword().isEmpty(), emptied);
        QCOMPARE(state.newPassword().isEmpty(), emptied);
        QCOMPARE(state.confirmPassword().isEmpty(), emptied);
        // The session keeps its tokens either way.
        QVERIFY(Services::auth().isLoggedIn());
    }

    void profileSaveReachesTheSession_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::newRow("shown") << QByteArray(R"({"id":7,"username":"bob","email":"bob@x.cn"})") << false << "bob"
                               << "bob@x.cn";
        QTest::newRow("closed before the answer") << QByteArray(R"({"id":7,"username":"bob","email":"bob@x.cn"})")
                                                  << true << "bob" << "bob@x.cn";
        // An answer without a name leaves the session's name empty.
        QTest::newRow("answer without a name") << QByteArray(R"({"id":7,"email":"bob@x.cn"})") << false << ""
                                               << "bob@x.cn";
        // The "name" member is taken as the username, and a missing e-mail keeps the session's old
        // one.
        QTest::newRow("answer without an e-mail keeps the old one") << QByteArray(R"({"id":7,"name":"bobby"})")
                                                                    << false << "bobby" << "a@example.com";
    }

    void profileSaveReachesTheSession()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closeFirst);
        QFETCH(QString, username);
        QFETCH(QString, email);
        TestSession session(server);
        signIn();
        // The 50 ms delay leaves time to destroy the state before the answer arrives.
        server.on("PUT", "/api/auth/profile", [answer](const RecordedRequest &) {
            ScriptedResponse r = ScriptedResponse::json(200, answer);
            r.delayMs = 50;
            return r;
        });
        // Held in a pointer so the closed-first row can destroy it while the request is in flight.
        auto state = std::make_unique<EditProfileScreenState>();
        // Filled from the session once.
        QCOMPARE(state->username(), QStringLiteral("alice"));
        QCOMPARE(state->email(), QStringLiteral("a@example.com"));
        state->saveProfile(); // unchanged fields are still sent
        QVERIFY(state->busy());
        QTRY_COMPARE(server.requestsTo("/api/auth/profile").size(), 1);
        // Destroying the state before the answer must not stop the session from taking the new
        // user.
        if (closeFirst)
            state.reset();
        // The session takes the server's user whether or not the form still exists.
        QTRY_COMPARE(Services::auth().currentUser()->username, username);
        QCOMPARE(Services::auth().currentUser()->emailText(), email);
        if (closeFirst) {
            QVERIFY(messages->isEmpty()); // nothing is shown for a screen that is gone
        } else {
            QTRY_VERIFY(!state->busy());
            QCOMPARE(lastMessage(), QStringLiteral("资料修改成功"));
            QCOMPARE(state->username(), QStringLiteral("alice")); // the fields are not refilled
        }
        // The card of the profile tab follows: no name shows the masked phone.
        ProfileScreenState profile;
        // A new profile tab state reads the updated session. With no name, it falls back to the
        // signed-in phone, masked.
        QCOMPARE(profile.displayName(), username.isEmpty() ? QStringLiteral("138****8000") : username);
    }

    void profileSaveFailureShowsTheCleanedText()
    {
        TestSession session(server);
        signIn();
        // The server refuses the name with a 409 and a message.
        answer(server, "PUT", "/api/auth/profile", 409, R"({"message":"用户名已存在"})");
        EditProfileScreenState state;
        state.setUsername(QStringLiteral("taken"));
        state.saveProfile();
        QTRY_VERIFY(!state.busy());
        // The backend's message is shown after the operation's prefix.
        QCOMPARE(lastMessage(), QStringLiteral("更新资料失败: 用户名已存在"));
        // The session's user is unchanged, while the form keeps what was typed.
        QCOMPARE(Services::auth().currentUser()->username, QStringLiteral("alice"));
        QCOMPARE(state.username(), QStringLiteral("taken"));
    }

    void busyBlocksTheOtherOperations()
    {
        TestSession session(server);
        signIn();
        // The hanging answer never arrives, so the state stays busy for the rest of the test.
        server.on("PUT", "/api/auth/profile", [](const RecordedRequest &) { return ScriptedResponse::hang(); });
        EditProfileScreenState state;
        state.saveProfile();
        QVERIFY(state.busy());
        QSignalSpy warnings(&state, &EditProfileScreenState::deleteWarningRequested);
        state.setOldPassword(QStringLiteral("old"));
        state.setNewPassword(QStringLiteral("abc12345"));
        state.setConfirmPassword(QStringLiteral("abc12345"));
        // While busy, the password change, the deletion request and the deletion answer are all
        // ignored.
        state.changePassword();
        state.requestDeleteAccount();
        state.answerDeleteConfirmation(true, QStringLiteral("注销"));
        QCOMPARE(warnings.size(), 0);
        // Only the first PUT ever reaches the server, and no deletion is sent.
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(server.requestsTo("/api/auth/account").isEmpty());
    }

    void titleFollowsTheSections_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("title");
        // Only the password-only form uses the password title; every other mix uses the profile
        // title.
        QTest::newRow("profile form") << true << false << "资料修改";
        QTest::newRow("password form") << false << true << "修改密码";
        QTest::newRow("both") << true << true << "资料修改";
        QTest::newRow("neither") << false << false << "资料修改";
    }

    void titleFollowsTheSections()
    {
        QFETCH(bool, profile);
        QFETCH(bool, password);
        TestSession session(server);
        EditProfileScreenState state;
        state.setShowProfileSection(profile);
        state.setShowPasswordSection(password);
        QTEST(state.title(), "title");
    }

    // ---- account deletion ----

    void deletion_data()
    {
        QTest::addColumn<bool>("warningConfirmed");
        QTest::addColumn<bool>("pressedDelete");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deleted");
        // The word is trimmed of blanks and tabs, but a blank inside it, another word or nothing
        // refuses the deletion.
        QTest::newRow("the word") << true << true << "注销" << true;
        QTest::newRow("the word between blanks") << true << true << "  注销 \t" << true;
        QTest::newRow("a blank inside the word") << true << true << "注 销" << false;
        QTest::newRow("another word") << true << true << "删除" << false;
        QTest::newRow("nothing typed") << true << true << "" << false;
        // Cancelling the second dialog, or declining the warning, deletes nothing even with the
        // right word typed.
        QTest::newRow("cancelled with the word typed") << true << false << "注销" << false;
        QTest::newRow("warning declined") << false << true << "注销" << false;
    }

    void deletion()
    {
        QFETCH(bool, warningConfirmed);
        QFETCH(bool, pressedDelete);
        QFETCH(QString, typed);
        QFETCH(bool, deleted);
        TestSession session(server);
        signIn();
        TestNavigator navigator({QStringLiteral("HomeScreen"), QStringLiteral("LoginScreen")});
        // The stack holds home with the editor above it, so a deletion must leave only the login
        // screen.
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/"));
        navigator->pushScreen(QStringLiteral("EditProfileScreen"));
        answer(server, "DELETE", "/api/auth/account", 200, R"({"message":"账号已注销"})");
        EditProfileScreenState state;
        QSignalSpy warning(&state, &EditProfileScreenState::deleteWarningRequested);
        QSignalSpy confirmation(&state, &EditProfileScreenState::deleteConfirmationRequested);
        state.requestDeleteAccount();
        // Each request to delete starts with exactly one warning.
        QCOMPARE(warning.size(), 1);
        state.answerDeleteWarning(warningConfirmed);
        // The confirmation dialog is asked for only after the warning is accepted.
        QCOMPARE(confirmation.size(), warningConfirmed ? 1 : 0);
        if (warningConfirmed)
            state.answerDeleteConfirmation(pressedDelete, typed);
        // Busy is set at once exactly when the deletion request goes out.
        QCOMPARE(state.busy(), deleted);
        if (deleted) {
            QTRY_COMPARE(navigator->screens(), QStringList{QStringLiteral("LoginScreen")});
            QVERIFY(!Services::auth().isLoggedIn());
            // The account is removed with a DELETE, which also signs the session out.
            QCOMPARE(server.requestsTo("/api/auth/account").constFirst().method, QByteArray("DELETE"));
        } else {
            QCOMPARE(server.requests().size(), 0);
            QVERIFY(Services::auth().isLoggedIn());
            // A refused deletion leaves the session and the editor on screen.
            QCOMPARE(navigator->current(), QStringLiteral("EditProfileScreen"));
        }
    }

    void deletionRefusedKeepsTheSession()
    {
        TestSession session(server);
        signIn();
        // The server answers the deletion with a 500 and a message.
        answer(server, "DELETE", "/api/auth/account", 500, R"({"message":"数据库忙"})");
        EditProfileScreenState state;
        state.requestDeleteAccount();
        state.answerDeleteWarning(true);
        state.answerDeleteConfirmation(true, QStringLiteral("注销"));
        QTRY_VERIFY(!state.busy());
        // The failure shows the backend's message after the operation's prefix and keeps the
        // session.
        QCOMPARE(lastMessage(), QStringLiteral("注销账号失败: 数据库忙"));
        QVERIFY(Services::auth().isLoggedIn());
    }

    // ---- notification logs ----

    void logTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QByteArray>("path");
        // The type picks the title, the empty-state text, the mode colour and the request path.
        QTest::newRow("sms") << "sms" << "短信记录" << "暂无短信记录" << QColor(0x4C, 0xD9, 0x64) << QByteArray("/api/usage/sms");
        QTest::newRow("voice") << "voice" << "电话记录" << "暂无电话记录" << QColor(0x5A, 0xC8, 0xFA)
                               << QByteArray("/api/usage/voice");
    }

    void logTexts()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, path);
        TestSession session(server);
        signIn();
        answer(server, "GET", path, 200, R"({"content":[],"page":0,"totalElements":0,"hasNext":false})");
        UsageRecordsScreenState state;
        // The type is set before the texts are read; they follow from it.
        state.setType(type);
        QTEST(state.title(), "title");
        QTEST(state.emptyTitle(), "empty");
        QTEST(state.modeColor(), "colour");
        state.refresh();
        // An empty first page still counts as loaded.
        QTRY_VERIFY(state.records()->loaded());
        QCOMPARE(state.records()->count(), 0);
        QCOMPARE(state.totalText(), QStringLiteral("共 0 条记录"));
        // The first request asks for page 0 with a page size of 10.
        QCOMPARE(server.requestsTo(path).constFirst().query, QByteArray("page=0&size=10"));
    }

    void logScrollRule_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("maxOffset");
        QTest::addColumn<bool>("asks");
        // A next page is asked for once the offset is within 200 of the end: 599 of 800 leaves 201
        // and does not ask, 600 leaves 200 and does.
        QTest::newRow("far from the end") << 100.0 << 800.0 << false;
        QTest::newRow("201 from the end") << 599.0 << 800.0 << false;
        QTest::newRow("200 from the end") << 600.0 << 800.0 << true;
        QTest::newRow("at the end") << 800.0 << 800.0 << true;
        // A list too short to scroll has 0 of 0, which is within the distance, so it asks at once.
        QTest::newRow("list too short to scroll") << 0.0 << 0.0 << true;
    }

    void logScrollRule()
    {
        QFETCH(qreal, offset);
        QFETCH(qreal, maxOffset);
        QFETCH(bool, asks);
        TestSession session(server);
        signIn();
        // Three scripted pages give 25 records.
        scriptLog(3);
        UsageRecordsScreenState state;
        state.refresh();
        QTRY_COMPARE(state.records()->count(), 10);
        QCOMPARE(state.totalText(), QStringLiteral("共 25 条记录"));
        state.onScroll(offset, maxOffset);
        // The loading-more flag is set by the scroll call itself, before any answer arrives.
        QCOMPARE(state.records()->loadingMore(), asks);
        if (asks) {
            state.onScroll(offset, maxOffset); // one further page at a time
            QTRY_COMPARE(state.records()->count(), 20);
            // Only two requests were made in all, so the repeated scroll while loading asked for
            // nothing more, and the page asked for was page 1.
            QCOMPARE(server.requestsTo("/api/usage/sms").size(), 2);
            QCOMPARE(pageOf(server.requestsTo("/api/usage/sms").constLast()), 1);
        }
    }

    void logEndsWithTheLastPage()
    {
        TestSession session(server);
        signIn();
        // Two pages: ten records, then five with no next page, 15 in all.
        scriptLog(2);
        UsageRecordsScreenState state;
        state.refresh();
        QTRY_COMPARE(state.records()->count(), 10);
        state.onScroll(800, 800);
        QTRY_COMPARE(state.records()->count(), 15);
        // After a page with no next page, further scrolls ask for nothing.
        QVERIFY(!state.records()->hasMore());
        state.onScroll(900, 900);
        QVERIFY(!state.records()->loadingMore());
        QCOMPARE(server.requestsTo("/api/usage/sms").size(), 2);
        // Ids run on across pages, so item 14 is the fifth record of page 1.
        QCOMPARE(state.records()->itemAt<UsageRecord>(14).id, 14);
    }

    void logFurtherPageFailure()
    {
        TestSession session(server);
        signIn();
        // Captured by reference, so the handler sees each later change to the flag.
        bool failing = true;
        server.on("GET", "/api/usage/sms", [&failing](const RecordedRequest &request) {
            const int page = pageOf(request);
            if (page == 1 && failing)
                return ScriptedResponse::json(500, R"({"message":"数据库忙"})");
            // Here only page 0 has a next page, and the total is 20.
            return ScriptedResponse::json(200, usagePage(page, page * 10, 10, page == 0, 20));
        });
        UsageRecordsScreenState state;
        state.refresh();
        QTRY_COMPARE(state.records()->count(), 10);
        state.onScroll(800, 800);
        QTRY_VERIFY(!state.records()->loadingMore());
        // A later page's failure is shown on the message bar with two prefixes before the
        // backend's message.
        QCOMPARE(lastMessage(), QStringLiteral("加载更多失败: 获取短信记录失败: 数据库忙"));
        QCOMPARE(messages->constLast().at(1).value<QColor>(), Messages::kError);
        QCOMPARE(state.records()->count(), 10);
        // The error state stays empty and the list keeps its first page and its hasMore; only a
        // first-page failure sets errorText.
        QVERIFY(state.errorText().isEmpty());
        QVERIFY(state.records()->hasMore());
        // The next scroll asks for the same page again.
        failing = false;
        // An offset past the maximum still counts as at the end, and the failed page is asked for
        // again.
        state.onScroll(801, 800);
        QTRY_COMPARE(state.records()->count(), 20);
        QCOMPARE(pageOf(server.requestsTo("/api/usage/sms").constLast()), 1);
    }

    void logFirstPageFailure()
    {
        TestSession session(server);
        signIn();
        // A 403 with an empty body gives the fixed text for refused access.
        answer(server, "GET", "/api/usage/voice", 403, R"({})");
        UsageRecordsScreenState state;
        state.setType(QStringLiteral("voice"));
        state.refresh();
        QTRY_VERIFY(!state.records()->loading());
        QCOMPARE(state.errorText(), QStringLiteral("获取电话记录失败: 没有权限执行此操作"));
        // A first-page failure shows in the screen's error text, not on the message bar.
        QVERIFY(messages->isEmpty());
        scriptLog(1);
        // The retry meets a voice page of three records with no next page.
        answer(server, "GET", "/api/usage/voice", 200, usagePage(0, 0, 3, false, 3));
        state.refresh(); // "重试"
        QTRY_COMPARE(state.records()->count(), 3);
        // The retry clears the error once a page arrives.
        QVERIFY(state.errorText().isEmpty());
    }

    void refreshDropsTheFurtherPageInFlight()
    {
        TestSession session(server);
        signIn();
        // Page 1's answer is held on the server until the test releases it.
        scriptLog(3, 1);
        UsageRecordsScreenState state;
        state.refresh();
        QTRY_COMPARE(state.records()->count(), 10);
        state.onScroll(800, 800);
        QVERIFY(state.records()->loadingMore());
        // The held request for page 1 has reached the server.
        QTRY_COMPARE(server.requestsTo("/api/usage/sms").size(), 2);
        state.refresh();
        // The refresh asks for page 0 again while page 1 is still held.
        QTRY_COMPARE(server.requestsTo("/api/usage/sms").size(), 3);
        QTRY_VERIFY(!state.records()->loading());
        // The late page 1 arrives (its answer is read at once): the list stays the refreshed first page.
        QSignalSpy loaded(state.records(), &PagedListModel::pageLoaded);
        // Counts log lines of received answers before the release, so the wait below knows when
        // the late answer has been read.
        const int answers = ConsoleCapture::count(QStringLiteral("响应状态码: "));
        // Exactly one answer is held, the one for page 1.
        QCOMPARE(server.heldCount(), 1);
        server.release(0);
        QTRY_COMPARE(ConsoleCapture::count(QStringLiteral("响应状态码: ")), answers + 1);
        // The late page reaches no listener: no page-loaded signal fires and the list keeps only
        // the refreshed first page.
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(state.records()->count(), 10);
        // Item 9 has id 9, so the tail comes from page 0 and not from the late page 1, whose ids
        // start at 10.
        QCOMPARE(state.records()->itemAt<UsageRecord>(9).id, 9);
        // The late answer does not leave the list marked as loading more.
        QVERIFY(!state.records()->loadingMore());
    }

    // ---- user list ----

    void userCardLines_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("created");
        // A Latin first letter is upper-cased, and the date keeps only the day after a fixed
        // prefix.
        QTest::newRow("lower-case Latin")
            << QByteArray(R"({"id":1,"username":"alice","email":"a@x.cn","phone":"13800138000","createdAt":"2026-01-01T00:00:00"})")
            << "A" << "a@x.cn" << "13800138000" << "创建时间: 2026-01-01";
        // A Chinese first character is used as it is, and an empty name gives "?".
        QTest::newRow("Chinese unchanged") << QByteArray(R"({"id":1,"username":"小明"})") << "小" << "" << "" << "";
        QTest::newRow("empty name") << QByteArray(R"({"id":1,"username":""})") << "?" << "" << "" << "";
        // An emoji first character is taken whole, both halves of its UTF-16 pair.
        QTest::newRow("emoji kept whole") << QByteArray(R"({"id":1,"username":"🎂cake"})") << "🎂" << "" << "" << "";
        // Empty e-mail and phone give empty lines.
        QTest::newRow("empty e-mail and phone left out")
            << QByteArray(R"({"id":1,"username":"bob","email":"","phone":""})") << "B" << "" << "" << "";
        // The date comes from the text as written: 23:30 UTC stays on 2026-01-02 with no shift to
        // local time.
        QTest::newRow("date of a UTC time as written")
            << QByteArray(R"({"id":1,"username":"bob","createdAt":"2026-01-02T23:30:00Z"})") << "B" << "" << ""
            << "创建时间: 2026-01-02";
    }

    void userCardLines()
    {
        QFETCH(QByteArray, user);
        const UserCardInfo card = UserCardInfo::from(User::fromJson(*parseJson(QString::fromUtf8(user))));
        QTEST(card.avatarLetter, "letter");
        QTEST(card.email, "email");
        QTEST(card.phone, "phone");
        QTEST(card.createdText, "created");
    }

    void userList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("cards");
        QTest::newRow("two users") << 200 << QByteArray(R"([{"id":1,"username":"admin"},{"id":2,"username":"bob"}])") << ""
                                   << 2;
        // An object where an array is expected gives no error and no cards.
        QTest::newRow("object instead of array") << 200 << QByteArray(R"({"users":[]})") << "" << 0;
        // Error answers show the whole chain of nested exception texts, and no users are listed.
        QTest::newRow("not an administrator")
            << 403 << QByteArray(R"({"message":"没有权限执行此操作"})")
            << "加载用户列表失败: Exception: 获取用户列表失败: Exception: 没有权限执行此操作" << 0;
        QTest::newRow("backend fails: no made-up users")
            << 500 << QByteArray(R"({"message":"数据库忙"})")
            << "加载用户列表失败: Exception: 获取用户列表失败: Exception: 数据库忙" << 0;
        // An array holding something other than objects is a format error.
        QTest::newRow("element not an object") << 200 << QByteArray(R"([1])")
                                               << "加载用户列表失败: Exception: 获取用户列表失败: Exception: "
                                                  "服务器返回的数据格式错误: 用户列表的元素不是对象"
                                               << 0;
    }

    void userList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        TestSession session(server);
        signIn();
        answer(server, "GET", "/api/user/getAll", status, body);
        UsersScreenState state;
        state.load();
        // Loading is set at once by load(), before any answer arrives.
        QVERIFY(state.users()->loading());
        QTRY_VERIFY(!state.users()->loading());
        QTEST(state.errorText(), "error");
        QTEST(state.users()->count(), "cards");
        // When cards exist, the first keeps the server's order.
        if (state.users()->count() > 0)
            QCOMPARE(state.users()->itemAt<UserCardInfo>(0).username, QStringLiteral("admin"));
    }
};

// QTEST_MAIN creates the application object the states and sockets need.
QTEST_MAIN(ProfileScreensTest)
#include "tst_profile_screens.moc"
