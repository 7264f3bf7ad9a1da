// The state objects behind the account screens, the terms dialog, the home tabs and the
// loading figure, driven directly; the backend is a scripted loopback peer.
#include "account_checks.h"
#include "console_capture.h"
#include "custom_loading_animation.h"
#include "forgot_password_screen.h"
#include "home_screen.h"
#include "login_screen.h"
#include "messages.h"
#include "register_screen.h"
#include "screen_test_support.h"
#include "terms_dialog_state.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace AccountFields;
using namespace ScreenScripts;

namespace {

// The sign-up or the reset screen, through the two helpers both own.
struct CodeScreen {
    // Owns the concrete screen object; the two pointers below were taken from that same object in
    // makeCodeScreen, so they are only good while this holds it.
    std::unique_ptr<QObject> screen;
    FormState *formState = nullptr;
    SmsCodeRequest *smsRequest = nullptr;
    // Both accessors dereference without a check; structs built by makeCodeScreen always set the
    // pointers, so tests can call form() and sms() directly.
    FormState &form() { return *formState; }
    SmsCodeRequest &sms() { return *smsRequest; }
};

// Screen must derive from QObject, for the conversion to unique_ptr<QObject>, and must offer
// form() and sms() returning references whose addresses fit FormState* and SmsCodeRequest*.
template <class Screen>
std::unique_ptr<CodeScreen> makeCodeScreen()
{
    // The raw pointer is kept only long enough to take the two helper addresses; ownership passes
    // to the unique_ptr built in the same expression.
    auto *screen = new Screen;
    return std::make_unique<CodeScreen>(CodeScreen{std::unique_ptr<QObject>(screen), &screen->form(), &screen->sms()});
}

// true gives the password-reset screen and false the sign-up screen, so data rows carrying this
// bool run one test body against both screens.
std::unique_ptr<CodeScreen> codeScreen(bool reset)
{
    return reset ? makeCodeScreen<ForgotPasswordScreenState>() : makeCodeScreen<RegisterScreenState>();
}

} // namespace

// Each private slot is a QTest test function, run in declaration order. initTestCase runs once;
// init and cleanup run around every test and every data row. A slot ending in _data supplies the
// rows for the slot of the same name without the suffix.
class AccountScreensTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    // Installed as the message service in initTestCase and kept for the whole run, so every screen
    // that shows a message reaches this object.
    Messages bar;                         // the one message bar of the test run
    // Rebuilt in init, so each test and data row sees only the messages shown during its own run.
    std::unique_ptr<QSignalSpy> messages; // message bars shown during the test

    // Tests treat an empty result as "no message was shown", for example after a screen has been
    // closed.
    QString lastMessage() const { return ScreenScripts::lastShown(*messages); }
    static QString sentMember(const RecordedRequest &r, const char *member) { return ScreenScripts::sentMember(r, member); }

    // QTRY_COMPARE polls while running the event loop until the count matches or the wait times
    // out. A failed comparison returns from this helper, but the test's failure is still recorded.
    void waitForRequests(const QByteArray &path, int count)
    {
        QTRY_COMPARE(server.requestsTo(path).size(), count);
    }

    // Fills the number, code, password and confirmation fields and runs the checks; errors are the
    // expected messages of the four, in that order.
    static void checkCodeForm(FormState &form, const QStringList &values, const QStringList &errors)
    {
        // The order is fixed, so values and errors must each hold at least four entries in this
        // same order; fewer would index past the end at values[i].
        const QStringList fields = {kPhone, kCode, kPassword, kConfirmPassword};
        for (int i = 0; i < fields.size(); ++i)
            form.setValue(fields[i], values[i]);
        // validate() must be true exactly when all four expected errors are empty. Joining them
        // tests that in one step: {"", "x", "", ""} joins to "x", so validate() must return false.
        QCOMPARE(form.validate(), errors.join(QString()).isEmpty());
        // Errors are read after validate(), because the field errors are set by the checks rather
        // than by setValue.
        QStringList shown;
        for (const QString &field : fields)
            shown << form.error(field);
        QCOMPARE(shown, errors);
    }

    // Lets a response that has arrived run to the end of the coroutine that waited for it.
    static void settle()
    {
        // Several rounds are needed because a finished step can post further events, such as the
        // next part of a coroutine or a deleteLater.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            // Calling processEvents directly, outside a running event loop, leaves objects queued
            // by deleteLater in place; this flushes them, so destruction that follows a response
            // also happens before the test checks anything.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase()
    {
        // Collects console output so that cleanup and individual tests can search what was logged.
        ConsoleCapture::install();
        // Only the third slot is given, and it is this test's own Messages object, so messages
        // shown by the screens reach the spy made in init.
        Services::install({nullptr, nullptr, &bar});
    }

    // Runs before every test function and every data row.
    void init()
    {
        // Clears the handlers and recorded requests left by the previous test; later tests call
        // reset() again in the middle of a run for the same purpose.
        server.reset();
        ConsoleCapture::clear();
        // A fresh spy starts each row at zero recorded messages.
        messages = std::make_unique<QSignalSpy>(&bar, &Messages::shown);
    }

    // Runs after every test, including failed ones, so a secret written to the console by any code
    // path fails the test that wrote it.
    void cleanup()
    {
        // No console line of any test may carry a secret.
        for (const QString &secret : {TestSecrets::password, TestSecrets::newPassword, TestSecrets::code,
                                      TestSecrets::tokenHeader})
            QVERIFY2(!ConsoleCapture::contains(secret), qPrintable(secret));
    }

    // ---- sign-in ----

    void loginChecks_data()
    {
        // One row per case; an empty expected error means that field must pass.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("phoneError");
        QTest::addColumn<QString>("passwordError");

        // A password that passes the sign-in checks, so rows that vary only the number can show
        // just the number error.
        const QString ok = QStringLiteral("Abcdefg1");
        // Reading the rows, the number is trimmed before the empty check, since blank and padded
        // numbers behave like empty and valid ones. It must then be eleven ASCII digits starting
        // with 1, and a second digit of 2 fails while 3 and 9 pass.
        QTest::newRow("both empty") << "" << "" << "请输入手机号" << "请输入密码";
        QTest::newRow("blank number counts as empty") << "   " << ok << "请输入手机号" << "";
        QTest::newRow("valid number") << "13812345678" << ok << "" << "";
        QTest::newRow("number with spaces around") << "  13812345678 " << ok << "" << "";
        QTest::newRow("second digit 2") << "12812345678" << ok << "请输入有效的手机号" << "";
        QTest::newRow("second digit 9") << "19912345678" << ok << "" << "";
        QTest::newRow("ten digits") << "1381234567" << ok << "请输入有效的手机号" << "";
        QTest::newRow("twelve digits") << "138123456789" << ok << "请输入有效的手机号" << "";
        QTest::newRow("space inside") << "138 1234567" << ok << "请输入有效的手机号" << "";
        // Full-width digits fail, so the digit check accepts only ASCII 0-9.
        QTest::newRow("full-width digits") << "１３８１２３４５６７８" << ok << "请输入有效的手机号" << "";
        QTest::newRow("letters") << "1381234567a" << ok << "请输入有效的手机号" << "";
        // The password is not trimmed (eight spaces pass), must be 8 to 50 characters, and is
        // refused if it holds lowercase script or iframe tags, opening or closing.
        QTest::newRow("7 characters") << "13812345678" << "abcdefg" << "" << "密码长度至少为8位";
        QTest::newRow("8 characters") << "13812345678" << "abcdefgh" << "" << "";
        // 50 passes and 51 fails, so the upper limit is inclusive.
        QTest::newRow("50 characters") << "13812345678" << QString(50, QLatin1Char('a')) << "" << "";
        QTest::newRow("51 characters") << "13812345678" << QString(51, QLatin1Char('a')) << ""
                                       << "密码长度不能超过50个字符";
        QTest::newRow("blank password is not empty") << "13812345678" << "        " << "" << "";
        QTest::newRow("script tag") << "13812345678" << "ab<script>cd" << "" << "密码包含非法字符";
        QTest::newRow("closing script tag") << "13812345678" << "abcd</script>" << "" << "密码包含非法字符";
        QTest::newRow("iframe tag") << "13812345678" << "<iframe>abcd" << "" << "密码包含非法字符";
        QTest::newRow("closing iframe tag") << "13812345678" << "ab</iframe>cd" << "" << "密码包含非法字符";
        // Only the lowercase tags are refused, and a tag name without its opening bracket passes.
        QTest::newRow("capital script tag passes") << "13812345678" << "<SCRIPT>abcd" << "" << "";
        QTest::newRow("tag without bracket passes") << "13812345678" << "script>abcd" << "" << "";
        // "<script>" and "<iframe>" are exactly eight characters, so they meet the minimum length
        // and show the illegal-character message.
        QTest::newRow("short before illegal") << "13812345678" << "<script>" << "" << "密码包含非法字符";
        QTest::newRow("length before illegal") << "13812345678" << "<iframe>" << "" << "密码包含非法字符";
    }

    // Each row builds a fresh screen state and calls validate() directly, so no server or session
    // is needed.
    void loginChecks()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, phoneError);
        QFETCH(QString, passwordError);
        LoginScreenState state;
        state.form().setValue(kPhone, phone);
        state.form().setValue(kPassword, password);
        // The form counts as valid only when both expected errors are empty.
        QCOMPARE(state.form().validate(), phoneError.isEmpty() && passwordError.isEmpty());
        QCOMPARE(state.form().error(kPhone), phoneError);
        QCOMPARE(state.form().error(kPassword), passwordError);
    }

    // A one-digit number shows no error while it is being typed; the checks run only when login()
    // is pressed.
    void loginChecksRunOnlyOnPress()
    {
        TestSession session(server);
        LoginScreenState state;
        state.form().setValue(kPhone, QStringLiteral("1"));
        QVERIFY(state.form().error(kPhone).isEmpty());
        // Agreement is set so that login() is not refused as a disabled button, which would skip
        // the checks, as the next test shows.
        state.form().setValue(kAgreedToTerms, true);
        state.login();
        QCOMPARE(state.form().error(kPhone), QStringLiteral("请输入有效的手机号"));
        QCOMPARE(state.form().error(kPassword), QStringLiteral("请输入密码"));
        // Failed checks end the press without entering the loading state.
        QVERIFY(!state.form().loading());
        // Typing does not clear or re-run the checks.
        state.form().setValue(kPhone, QStringLiteral("13812345678"));
        QCOMPARE(state.form().error(kPhone), QStringLiteral("请输入有效的手机号"));
        // A count of 0 means the failed checks sent no sign-in request before the probe.
        QCOMPARE(requestsAfterAProbe(server), 0);
    }

    // canSubmit needs the terms agreed and no operation running; it is read as the sign-in
    // button's enabled state.
    void loginButtonNeedsAgreementAndIdle()
    {
        TestSession session(server);
        LoginScreenState state;
        // Entering the number and password must not emit canSubmitChanged; only the agreement
        // change below does, which is why exactly one emission is expected.
        QSignalSpy changes(&state.form(), &FormState::canSubmitChanged);
        state.form().setValue(kPhone, QStringLiteral("13812345678"));
        state.form().setValue(kPassword, TestSecrets::password);
        QVERIFY(!state.form().canSubmit());
        // With canSubmit false, login() returns before the checks, so no field error appears and
        // loading stays false.
        state.login(); // a disabled button does nothing
        QVERIFY(!state.form().loading());
        QVERIFY(state.form().error(kPhone).isEmpty());

        state.form().setValue(kAgreedToTerms, true);
        QVERIFY(state.form().canSubmit());
        // One emission, for the change from false to true.
        QCOMPARE(changes.size(), 1);

        // The hanging handler keeps the request open, so the screen stays in loading for the rest
        // of the test.
        server.on("POST", "/api/auth/login", [](const RecordedRequest &) { return ScriptedResponse::hang(); });
        state.login();
        QVERIFY(state.form().loading());
        QVERIFY(!state.form().canSubmit());
        waitForRequests("/api/auth/login", 1);
        // The loading state blocks a second press, so the server still sees a single request.
        state.login(); // pressed again while running
        // Gives a wrongly sent second request time to reach the server before the count is taken.
        settle();
        QCOMPARE(server.requestsTo("/api/auth/login").size(), 1);
        // Clearing the agreement also keeps canSubmit false, independently of loading.
        state.form().setValue(kAgreedToTerms, false);
        QVERIFY(!state.form().canSubmit());
    }

    void loginFailureShowsBannerWithoutPrefix_data()
    {
        // The banner is a fixed prefix plus the backend's message when one is present. A body
        // without a message falls back to a default text, and a body that is not JSON gives the
        // format-error text.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("banner");
        QTest::newRow("backend message") << 401 << QByteArray(R"({"message":"用户名或密码错误"})")
                                         << "登录失败: 用户名或密码错误";
        QTest::newRow("no message") << 500 << QByteArray("{}") << "登录失败: 登录失败";
        QTest::newRow("not json at all") << 502 << QByteArray("<html>") << "登录失败: 服务器返回的数据格式错误";
    }

    void loginFailureShowsBannerWithoutPrefix()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, banner);
        TestSession session(server);
        TestNavigator navigator;
        // Scripts a single fixed status and body for this path.
        answer(server, "POST", "/api/auth/login", status, body);
        LoginScreenState state;
        // The padded number is kept in the field as typed, even though it goes out trimmed.
        state.form().setValue(kPhone, QStringLiteral(" 13812345678 "));
        state.form().setValue(kPassword, TestSecrets::password);
        state.form().setValue(kAgreedToTerms, true);
        state.login();
        QTRY_VERIFY(!state.form().loading());
        QCOMPARE(state.form().errorMessage(), banner);
        QVERIFY(!state.form().errorMessage().contains(QStringLiteral("Exception")));
        // The entries stay; the screen stays.
        QCOMPARE(state.form().text(kPhone), QStringLiteral(" 13812345678 "));
        QCOMPARE(state.form().text(kPassword), TestSecrets::password);
        // The navigator starts as Home then Login, as the expectations here show; a failed sign-in
        // leaves that stack unchanged.
        QCOMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen"}));
    }

    void loginFailureWithoutServer()
    {
        TestSession session(server);
        // The connection closes without any answer, so the error comes from the network layer.
        server.on("POST", "/api/auth/login", [](const RecordedRequest &) { return ScriptedResponse::close(); });
        LoginScreenState state;
        state.form().setValue(kPhone, QStringLiteral("13812345678"));
        state.form().setValue(kPassword, TestSecrets::password);
        state.form().setValue(kAgreedToTerms, true);
        state.login();
        QTRY_VERIFY(!state.form().loading());
        // Only the prefix is fixed here, because the rest depends on how the network layer reports
        // the closed connection.
        QVERIFY(state.form().errorMessage().startsWith(QStringLiteral("登录失败: ")));
        QVERIFY(!state.form().errorMessage().contains(QStringLiteral("Exception: ")));
    }

    // A banner from an earlier failure must be cleared at the moment the next sign-in starts.
    void bannerClearedWhenSignInStarts()
    {
        TestSession session(server);
        TestNavigator navigator;
        answer(server, "POST", "/api/auth/login", 401, R"({"message":"用户名或密码错误"})");
        LoginScreenState state;
        state.form().setValue(kPhone, QStringLiteral("13812345678"));
        state.form().setValue(kPassword, TestSecrets::password);
        state.form().setValue(kAgreedToTerms, true);
        state.login();
        QTRY_VERIFY(!state.form().errorMessage().isEmpty());
        // The first failure's handler and record are dropped, and a hanging handler keeps the
        // second attempt running, so the check on the next lines reflects only the start of that
        // attempt.
        server.reset();
        server.on("POST", "/api/auth/login", [](const RecordedRequest &) { return ScriptedResponse::hang(); });
        state.login();
        // Checked right after login() with no event processing, so the banner is cleared
        // synchronously when the sign-in starts.
        QVERIFY(state.form().errorMessage().isEmpty());
    }

    void loginSuccessReplacesWithHome()
    {
        TestSession session(server);
        TestNavigator navigator;
        // Scripts a successful sign-in, which here includes the profile request answering with
        // user id 7.
        acceptLogin(server);
        LoginScreenState state;
        state.form().setValue(kPhone, QStringLiteral("  13812345678\t"));
        // Spaces around the password are kept on purpose, to show that it is sent unchanged.
        state.form().setValue(kPassword, QStringLiteral(" ") + TestSecrets::password + QStringLiteral(" "));
        state.form().setValue(kAgreedToTerms, true);
        state.login();
        // Success replaces the top screen, so Home then Login becomes Home then Home.
        QTRY_COMPARE(navigator->screens(), QStringList({"HomeScreen", "HomeScreen"}));
        QVERIFY(!state.form().loading());
        // The number goes out trimmed, the password exactly as typed. (A request left hanging
        // by an earlier test may be retried by the network layer, so look for ours.)
        bool found = false;
        // found becomes true once any recorded request carries both the trimmed number and the
        // untrimmed password.
        for (const RecordedRequest &sent : server.requestsTo("/api/auth/login")) {
            found = found
                || (sentMember(sent, "username") == QStringLiteral("13812345678")
                    && sentMember(sent, "password") == QStringLiteral(" ") + TestSecrets::password + QStringLiteral(" "));
        }
        QVERIFY(found);
        // The shared auth service holds the new sign-in after success.
        QVERIFY(Services::auth().isLoggedIn());
    }

    void loginLateResponseAfterCloseChangesNothing()
    {
        TestSession session(server);
        TestNavigator navigator;
        acceptLogin(server);
        // Allocated on the heap so that it can be destroyed while its request is still running.
        auto *state = new LoginScreenState;
        state->form().setValue(kPhone, QStringLiteral("13812345678"));
        state->form().setValue(kPassword, TestSecrets::password);
        state->form().setValue(kAgreedToTerms, true);
        state->login();
        // The screen closes right after the press, with the request in flight.
        delete state;
        // Signed in once "/api/auth/me" has answered (id 7); the sign-in then ends without a screen.
        QTRY_VERIFY(Services::auth().currentUser() && Services::auth().currentUser()->id == 7);
        settle();
        // With the screen gone, the finished sign-in navigates nowhere, and the stack keeps its
        // starting two screens.
        QCOMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen"}));
    }

    void loginLinksOpenScreensOnTop()
    {
        TestNavigator navigator;
        LoginScreenState state;
        // The links push a new screen over Login instead of replacing it.
        state.openRegister();
        QCOMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen", "RegisterScreen"}));
        // Returns to Home then Login before the second link is tried.
        navigator->pop();
        state.openForgotPassword();
        QCOMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen", "ForgotPasswordScreen"}));
    }

    void termsLinksAskForTheDialog_data()
    {
        // Each title selects one document, by id 1 or 2 in the query.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::newRow("agreement") << "用户协议" << "id=1";
        QTest::newRow("privacy") << "隐私政策" << "id=2";
    }

    void termsLinksAskForTheDialog()
    {
        QFETCH(QString, title);
        QFETCH(QString, query);
        TestSession session(server);
        LoginScreenState state;
        // The signal's arguments are the dialog title and the address of the document to fetch.
        QSignalSpy requested(&state, &LoginScreenState::termsDialogRequested);
        state.showTermsDialog(title);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), title);
        // The address is the server origin followed by "/api/index?" and the id chosen by the
        // title.
        QCOMPARE(requested.at(0).at(1).toString(), server.origin() + QStringLiteral("/api/index?") + query);
        // Opening the terms does not tick the agreement box.
        QVERIFY(!state.form().flag(kAgreedToTerms));
    }

    // ---- sign-up ----

    void registerChecks_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        // Expected messages for the number, code, password and confirmation, in the order
        // checkCodeForm reads them.
        QTest::addColumn<QStringList>("errors"); // phone, code, password, confirmation

        // Seven letters and a digit, which passes the sign-up password rules.
        const QString pw = QStringLiteral("abcdefg1");
        QTest::newRow("all empty") << "" << "" << "" << "" << QStringList{"请输入手机号", "请输入验证码", "请输入密码", "请确认密码"};
        QTest::newRow("valid") << "13812345678" << "123456" << pw << pw << QStringList{"", "", "", ""};
        // Here the number check is on length only: eleven characters pass and 10 or 12 fail, with
        // no trimming and no digit pattern. So a blank entry is not empty and " 1381234567"
        // passes.
        QTest::newRow("10-character number") << "1381234567" << "123456" << pw << pw << QStringList{"请输入11位手机号", "", "", ""};
        QTest::newRow("12-character number") << "138123456789" << "123456" << pw << pw << QStringList{"请输入11位手机号", "", "", ""};
        QTest::newRow("wrong second digit passes the field") << "12812345678" << "123456" << pw << pw << QStringList{"", "", "", ""};
        QTest::newRow("blank number is not empty") << "   " << "123456" << pw << pw << QStringList{"请输入11位手机号", "", "", ""};
        QTest::newRow("spaces count toward 11") << " 1381234567" << "123456" << pw << pw << QStringList{"", "", "", ""};
        // The code field checks only that there are exactly six characters; digits are not
        // required.
        QTest::newRow("5-digit code") << "13812345678" << "12345" << pw << pw << QStringList{"", "请输入6位验证码", "", ""};
        QTest::newRow("7-digit code") << "13812345678" << "1234567" << pw << pw << QStringList{"", "请输入6位验证码", "", ""};
        QTest::newRow("6 letters pass the field") << "13812345678" << "abcdef" << pw << pw << QStringList{"", "", "", ""};
        // The password needs at least eight characters, with at least one letter and one digit,
        // and the field sets no upper limit.
        QTest::newRow("7 characters") << "13812345678" << "123456" << "abcdef1" << "abcdef1" << QStringList{"", "", "密码长度至少为8位", ""};
        QTest::newRow("8 letters no digit") << "13812345678" << "123456" << "abcdefgh" << "abcdefgh" << QStringList{"", "", "密码必须包含字母和数字", ""};
        QTest::newRow("8 digits no letter") << "13812345678" << "123456" << "12345678" << "12345678" << QStringList{"", "", "密码必须包含字母和数字", ""};
        QTest::newRow("seven letters one digit") << "13812345678" << "123456" << "abcdefg1" << "abcdefg1" << QStringList{"", "", "", ""};
        // Six Chinese characters plus two digits make eight characters, so the length passes. The
        // letter rule fails because it counts only ASCII letters.
        QTest::newRow("non-ASCII letters are not letters") << "13812345678" << "123456" << "密码密码密码12" << "密码密码密码12" << QStringList{"", "", "密码必须包含字母和数字", ""};
        QTest::newRow("51 characters pass the field") << "13812345678" << "123456" << QString(50, QLatin1Char('a')) + "1" << QString(50, QLatin1Char('a')) + "1" << QStringList{"", "", "", ""};
        QTest::newRow("mismatched confirmation") << "13812345678" << "123456" << pw << "abcdefg2" << QStringList{"", "", "", "两次输入的密码不一致"};
        // The confirmation must equal the password exactly, so a trailing space is a mismatch.
        QTest::newRow("confirmation with trailing space") << "13812345678" << "123456" << pw << pw + " " << QStringList{"", "", "", "两次输入的密码不一致"};
        QTest::newRow("empty confirmation") << "13812345678" << "123456" << pw << "" << QStringList{"", "", "", "请确认密码"};
    }

    void registerChecks()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QStringList, errors);
        RegisterScreenState state;
        checkCodeForm(state.form(), {phone, code, password, confirm}, errors);
    }

    // These rows pass every field check but are refused by the registration step itself, which
    // shows its message as a banner and sends nothing.
    void registerOperationRefusesWhatTheFieldsPass_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("banner");
        QTest::newRow("wrong second digit") << "12812345678" << "123456" << "abcdefg1" << "请输入有效的手机号";
        QTest::newRow("code of letters") << "13812345678" << "abcdef" << "abcdefg1" << "请输入6位数字验证码";
        // Nineteen letters and two digits make 21 characters; the field allows this, but the
        // registration step allows at most 20.
        QTest::newRow("21 characters") << "13812345678" << "123456" << "abcdefghijklmnopqrs12" << "密码长度应为8-20位";
    }

    void registerOperationRefusesWhatTheFieldsPass()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, banner);
        TestSession session(server);
        RegisterScreenState state;
        state.form().setValue(kPhone, phone);
        state.form().setValue(kCode, code);
        state.form().setValue(kPassword, password);
        state.form().setValue(kConfirmPassword, password);
        state.form().setValue(kAgreedToTerms, true);
        state.registerUser();
        // Waited for, because the refusal may arrive after registerUser() returns.
        QTRY_VERIFY(!state.form().loading());
        QCOMPARE(state.form().errorMessage(), banner);
        // 0 means the refused registration never reached the server.
        QCOMPARE(requestsAfterAProbe(server), 0);
    }

    // The code button is not tied to the agreement, while the submit button on this screen needs
    // it.
    void registerButtonNeedsAgreementCodeButtonDoesNot()
    {
        RegisterScreenState state;
        QVERIFY(!state.form().canSubmit());
        QVERIFY(state.sms().codeButtonEnabled());
        state.form().setValue(kAgreedToTerms, true);
        QVERIFY(state.form().canSubmit());
        QVERIFY(state.sms().codeButtonEnabled());
    }

    void registerSuccessSignsInAndReplacesWithHome()
    {
        TestSession session(server);
        // The stack starts with the sign-up screen on top.
        TestNavigator navigator({"HomeScreen", "LoginScreen", "RegisterScreen"});
        answer(server, "POST", "/api/auth/register-with-sms", 200, R"({"message":"用户注册成功"})");
        // Also scripts a sign-in, because a successful registration is followed by signing in.
        acceptLogin(server);
        RegisterScreenState state;
        state.form().setValue(kPhone, QStringLiteral("13812345678"));
        state.form().setValue(kCode, TestSecrets::code);
        state.form().setValue(kPassword, TestSecrets::password);
        state.form().setValue(kConfirmPassword, TestSecrets::password);
        state.form().setValue(kAgreedToTerms, true);
        state.registerUser();
        // The loading state is entered synchronously, before any answer arrives.
        QVERIFY(state.form().loading());
        // The sign-up screen is replaced by Home, leaving Login beneath it.
        QTRY_COMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen", "HomeScreen"}));
        const RecordedRequest sent = server.requestsTo("/api/auth/register-with-sms").constFirst();
        // The same number is sent both as username and as phoneNumber.
        QCOMPARE(sentMember(sent, "username"), QStringLiteral("13812345678"));
        QCOMPARE(sentMember(sent, "phoneNumber"), QStringLiteral("13812345678"));
        QCOMPARE(sentMember(sent, "verificationCode"), TestSecrets::code);
        QCOMPARE(sentMember(sent, "password"), TestSecrets::password);
    }

    void registerRefusalShowsBackendMessage()
    {
        TestSession session(server);
        TestNavigator navigator({"HomeScreen", "LoginScreen", "RegisterScreen"});
        // The backend refusal's message is shown on its own, without the prefix that sign-in adds.
        answer(server, "POST", "/api/auth/register-with-sms", 400, R"({"message":"验证码错误或已过期"})");
        RegisterScreenState state;
        state.form().setValue(kPhone, QStringLiteral("13812345678"));
        state.form().setValue(kCode, TestSecrets::code);
        state.form().setValue(kPassword, TestSecrets::password);
        state.form().setValue(kConfirmPassword, TestSecrets::password);
        state.form().setValue(kAgreedToTerms, true);
        state.registerUser();
        QTRY_VERIFY(!state.form().loading());
        QCOMPARE(state.form().errorMessage(), QStringLiteral("验证码错误或已过期"));
        // A depth of 3 shows that the failed registration left the stack unchanged.
        QCOMPARE(navigator->depth(), 3);
    }

    void openLoginReplacesRegister()
    {
        TestNavigator navigator({"HomeScreen", "LoginScreen", "RegisterScreen"});
        RegisterScreenState state;
        // Replaces the sign-up screen rather than popping it, so Login appears twice in the stack.
        state.openLogin();
        QCOMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen", "LoginScreen"}));
    }

    // ---- SMS code and countdown (both screens) ----

    void codeRequestChecksTheNumber_data()
    {
        // Rows are generated for both screens, and addRow's format argument prefixes each name
        // with the screen it covers.
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("banner");
        for (bool reset : {false, true}) {
            const char *screen = reset ? "reset: " : "sign-up: ";
            QTest::addRow("%sempty", screen) << reset << "" << "请输入手机号";
            QTest::addRow("%sblank", screen) << reset << "   " << "请输入手机号";
            QTest::addRow("%sfour digits", screen) << reset << "1381" << "请输入有效的手机号";
            QTest::addRow("%ssecond digit 2", screen) << reset << "12812345678" << "请输入有效的手机号";
        }
    }

    // The code button checks the number itself and reports through the banner, not through a field
    // error. No server session is set up, since nothing should be sent.
    void codeRequestChecksTheNumber()
    {
        QFETCH(bool, reset);
        QFETCH(QString, phone);
        QFETCH(QString, banner);
        const auto state = codeScreen(reset);
        state->form().setValue(kPhone, phone);
        state->sms().sendSmsCode();
        QCOMPARE(state->form().errorMessage(), banner);
        QCOMPARE(state->sms().countdown(), 0);
        QVERIFY(state->sms().codeButtonEnabled());
        QVERIFY(!state->form().loading());
        // The code button does not run the field checks.
        QVERIFY(state->form().error(kPhone).isEmpty());
        // Gives any request that was wrongly started time to arrive before the probe counts.
        settle();
        QCOMPARE(requestsAfterAProbe(server), 0);
    }

    void countdownRunsFrom60AfterTheRequestEnds_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("sign-up") << false;
        QTest::newRow("reset") << true;
    }

    // The count is set to 60 as soon as the button is pressed, but the ticking is only scheduled
    // once the request has ended.
    void countdownRunsFrom60AfterTheRequestEnds()
    {
        QFETCH(bool, reset);
        TestSession session(server);
        // The hanging response keeps the request open for the whole test.
        server.on("POST", "/api/auth/send-sms", [](const RecordedRequest &) { return ScriptedResponse::hang(); });
        const auto state = codeScreen(reset);
        state->form().setValue(kPhone, QStringLiteral(" 13812345678 "));
        state->sms().sendSmsCode();
        QCOMPARE(state->sms().countdown(), 60);
        QCOMPARE(state->sms().codeButtonText(), QStringLiteral("重新发送(60s)"));
        QVERIFY(!state->sms().codeButtonEnabled());
        // Only the reset screen enters the loading state while a code is requested.
        QCOMPARE(state->form().loading(), reset);
        // On sign-up the agreement is unset, and on reset the screen is loading, so submit is off
        // on both.
        QCOMPARE(state->form().canSubmit(), false);
        waitForRequests("/api/auth/send-sms", 1);
        // While the request runs the count holds.
        QVERIFY(!state->sms().countdownScheduled());
        // The padded number goes out trimmed.
        QCOMPARE(sentMember(server.requestsTo("/api/auth/send-sms").constFirst(), "phoneNumber"),
                 QStringLiteral("13812345678"));
        // A second press while the button is disabled sends no second request.
        state->sms().sendSmsCode();
        settle();
        QCOMPARE(server.requestsTo("/api/auth/send-sms").size(), 1);
    }

    void countdownTicksDownAndReenables_data() { countdownRunsFrom60AfterTheRequestEnds_data(); }

    // The ticks are driven by hand through countdownClock(), so the test does not wait for real
    // seconds.
    void countdownTicksDownAndReenables()
    {
        QFETCH(bool, reset);
        TestSession session(server);
        answer(server, "POST", "/api/auth/send-sms", 200, R"({"message":"验证码发送成功"})");
        const auto state = codeScreen(reset);
        state->form().setValue(kPhone, QStringLiteral("13812345678"));
        state->sms().sendSmsCode();
        // Scheduling starts once the successful answer has been handled, which is also when the
        // success message is shown.
        QTRY_VERIFY(state->sms().countdownScheduled());
        QCOMPARE(lastMessage(), QStringLiteral("验证码已发送，请注意查收"));
        QCOMPARE(state->sms().countdown(), 60);
        QVERIFY(!state->form().loading());
        QVERIFY(state->form().errorMessage().isEmpty());
        QStringList labels;
        // Tick k leaves 60 - k seconds. The first label shows 59, index 58 (tick 59) shows 1, and
        // tick 60 reaches 0, which restores the default label and re-enables the button.
        for (int i = 0; i < 60; ++i) {
            QVERIFY(!state->sms().codeButtonEnabled());
            state->sms().countdownClock().tick();
            labels << state->sms().codeButtonText();
        }
        QCOMPARE(labels.first(), QStringLiteral("重新发送(59s)"));
        QCOMPARE(labels.at(58), QStringLiteral("重新发送(1s)"));
        QCOMPARE(labels.last(), QStringLiteral("发送验证码"));
        QCOMPARE(state->sms().countdown(), 0);
        QVERIFY(state->sms().codeButtonEnabled());
        // One more tick at 0 ends the chain, and no further tick is scheduled.
        state->sms().countdownClock().tick();
        QVERIFY(!state->sms().countdownScheduled());
        QCOMPARE(state->sms().countdown(), 0);
        // Only the reset screen logs the number it sends the code to.
        if (reset)
            QVERIFY(ConsoleCapture::contains(QStringLiteral("发送验证码到手机号: 13812345678")));
    }

    void failedCodeRequestReenablesAtOnce_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("banner");
        for (bool reset : {false, true}) {
            const char *screen = reset ? "reset: " : "sign-up: ";
            // A 200 whose message is not the expected success text still counts as a refusal, and
            // its message becomes the banner. A status of -1 makes the test script a closed
            // connection instead.
            QTest::addRow("%srefused", screen) << reset << 400 << QByteArray(R"({"message":"发送过于频繁"})") << "发送过于频繁";
            QTest::addRow("%sunexpected 200", screen) << reset << 200 << QByteArray(R"({"message":"稍后再试"})") << "稍后再试";
            QTest::addRow("%sno connection", screen) << reset << -1 << QByteArray() << "网络连接失败，请检查网络";
        }
    }

    void failedCodeRequestReenablesAtOnce()
    {
        QFETCH(bool, reset);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, banner);
        TestSession session(server);
        if (status < 0)
            server.on("POST", "/api/auth/send-sms", [](const RecordedRequest &) { return ScriptedResponse::close(); });
        else
            answer(server, "POST", "/api/auth/send-sms", status, body);
        const auto state = codeScreen(reset);
        state->form().setValue(kPhone, QStringLiteral("13812345678"));
        state->sms().sendSmsCode();
        // After a failure the count drops straight back to 0, without ticking.
        QTRY_COMPARE(state->sms().countdown(), 0);
        QCOMPARE(state->form().errorMessage(), banner);
        QVERIFY(state->sms().codeButtonEnabled());
        QVERIFY(!state->form().loading());
        QCOMPARE(state->sms().codeButtonText(), QStringLiteral("发送验证码"));
        // The chain finds 0 at its first tick and ends.
        state->sms().countdownClock().tick();
        QVERIFY(!state->sms().countdownScheduled());
        // A failed request shows no success message.
        QVERIFY(lastMessage().isEmpty());
    }

    void codeResponseAfterCloseChangesNothing_data() { countdownRunsFrom60AfterTheRequestEnds_data(); }

    void codeResponseAfterCloseChangesNothing()
    {
        QFETCH(bool, reset);
        TestSession session(server);
        answer(server, "POST", "/api/auth/send-sms", 200, R"({"message":"验证码发送成功"})");
        // Not const, so the screen can be destroyed early with reset().
        auto state = codeScreen(reset);
        state->form().setValue(kPhone, QStringLiteral("13812345678"));
        state->sms().sendSmsCode();
        // Destroys the screen while its request is in flight.
        state.reset();
        waitForRequests("/api/auth/send-sms", 1);
        // The answer is still received and logged, so the wait ends only after the late response
        // has been handled.
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("短信接口响应数据")));
        settle();
        // The late success shows no message, because its screen is gone.
        QVERIFY(lastMessage().isEmpty());
    }

    // ---- reset ----

    void resetChecks_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("errors");

        // The reset screen uses its own texts for empty password fields.
        QTest::newRow("all empty") << "" << "" << "" << "" << QStringList{"请输入手机号", "请输入验证码", "请输入新密码", "请确认新密码"};
        QTest::newRow("valid") << "13812345678" << "123456" << "abcdefgh" << "abcdefgh" << QStringList{"", "", "", ""};
        // The number is checked for emptiness before trimming and against the pattern after, so a
        // padded number passes while a blank one fails the pattern rather than the empty check.
        QTest::newRow("number with spaces around") << " 13812345678 " << "123456" << "abcdefgh" << "abcdefgh" << QStringList{"", "", "", ""};
        QTest::newRow("blank number fails the pattern") << "   " << "123456" << "abcdefgh" << "abcdefgh" << QStringList{"请输入有效的手机号", "", "", ""};
        QTest::newRow("second digit 2") << "12812345678" << "123456" << "abcdefgh" << "abcdefgh" << QStringList{"请输入有效的手机号", "", "", ""};
        QTest::newRow("5-digit code") << "13812345678" << "12345" << "abcdefgh" << "abcdefgh" << QStringList{"", "请输入6位验证码", "", ""};
        // The only password rule here is a minimum of eight characters: letters alone, 80
        // characters and tag text all pass.
        QTest::newRow("7 characters") << "13812345678" << "123456" << "abcdefg" << "abcdefg" << QStringList{"", "", "密码长度至少为8位", ""};
        QTest::newRow("8 letters only") << "13812345678" << "123456" << "abcdefgh" << "abcdefgh" << QStringList{"", "", "", ""};
        QTest::newRow("no upper limit") << "13812345678" << "123456" << QString(80, QLatin1Char('x')) << QString(80, QLatin1Char('x')) << QStringList{"", "", "", ""};
        QTest::newRow("script tag allowed here") << "13812345678" << "123456" << "<script>" << "<script>" << QStringList{"", "", "", ""};
        QTest::newRow("mismatch") << "13812345678" << "123456" << "abcdefgh" << "abcdefgi" << QStringList{"", "", "", "两次输入的密码不一致"};
        QTest::newRow("trailing space must match") << "13812345678" << "123456" << "abcdefgh " << "abcdefgh" << QStringList{"", "", "", "两次输入的密码不一致"};
    }

    void resetChecks()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QStringList, errors);
        ForgotPasswordScreenState state;
        checkCodeForm(state.form(), {phone, code, password, confirm}, errors);
    }

    // The reset screen has no agreement box, so submit needs only an idle screen.
    void resetButtonNeedsOnlyIdle()
    {
        ForgotPasswordScreenState state;
        QVERIFY(state.form().canSubmit());
        QVERIFY(state.sms().codeButtonEnabled());
    }

    void resetSendsPasswordAsTypedThenCloses()
    {
        TestSession session(server);
        TestNavigator navigator({"HomeScreen", "LoginScreen", "ForgotPasswordScreen"});
        answer(server, "POST", "/api/auth/reset-password", 200, R"({"message":"密码重置成功"})");
        // The trailing space is part of the typed password and must survive into the request.
        const QString typed = TestSecrets::newPassword + QStringLiteral(" ");
        ForgotPasswordScreenState state;
        state.form().setValue(kPhone, QStringLiteral(" 13812345678 "));
        state.form().setValue(kCode, TestSecrets::code);
        state.form().setValue(kPassword, typed);
        state.form().setValue(kConfirmPassword, typed);
        state.resetPassword();
        QVERIFY(state.form().loading());
        // While the reset runs, the code button is disabled as well.
        QVERIFY(!state.sms().codeButtonEnabled());
        // Success pops the reset screen, returning to Login.
        QTRY_COMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen"}));
        QCOMPARE(lastMessage(), QStringLiteral("密码重置成功，请使用新密码登录"));
        const RecordedRequest sent = server.requestsTo("/api/auth/reset-password").constFirst();
        QCOMPARE(sentMember(sent, "newPassword"), typed);
        QCOMPARE(sentMember(sent, "phoneNumber"), QStringLiteral("13812345678"));
        QCOMPARE(sentMember(sent, "verificationCode"), TestSecrets::code);
        // Only the length is logged, never the password; a 10-character new password plus the
        // space would log 11.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("新密码长度: %1").arg(typed.size())));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("重置密码成功")));
    }

    void resetFailureShowsBanner_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("banner");
        QTest::newRow("refused") << 400 << QByteArray(R"({"message":"验证码错误或已过期"})") << "验证码错误或已过期";
        // A body without a message falls back to a default text, and -1 again selects a closed
        // connection.
        QTest::newRow("no message") << 500 << QByteArray("{}") << "密码重置失败";
        QTest::newRow("no connection") << -1 << QByteArray() << "网络连接失败，请检查网络";
    }

    void resetFailureShowsBanner()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, banner);
        TestSession session(server);
        TestNavigator navigator({"HomeScreen", "LoginScreen", "ForgotPasswordScreen"});
        if (status < 0)
            server.on("POST", "/api/auth/reset-password", [](const RecordedRequest &) { return ScriptedResponse::close(); });
        else
            answer(server, "POST", "/api/auth/reset-password", status, body);
        ForgotPasswordScreenState state;
        state.form().setValue(kPhone, QStringLiteral("13812345678"));
        state.form().setValue(kCode, TestSecrets::code);
        state.form().setValue(kPassword, TestSecrets::newPassword);
        state.form().setValue(kConfirmPassword, TestSecrets::newPassword);
        state.resetPassword();
        QTRY_VERIFY(!state.form().loading());
        QCOMPARE(state.form().errorMessage(), banner);
        // Depth 3 and the kept password show that a failure leaves both the screen and its fields
        // as they were.
        QCOMPARE(navigator->depth(), 3);
        QCOMPARE(state.form().text(kPassword), TestSecrets::newPassword);
        // The console line carries an "Exception: " prefix that the banner itself does not show.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("重置密码失败: Exception: ") + banner));
    }

    void resetWhileCodeRequestRunsIsIgnored()
    {
        TestSession session(server);
        // The hanging code request keeps the reset screen in loading, which disables submit.
        server.on("POST", "/api/auth/send-sms", [](const RecordedRequest &) { return ScriptedResponse::hang(); });
        ForgotPasswordScreenState state;
        state.form().setValue(kPhone, QStringLiteral("13812345678"));
        state.form().setValue(kCode, TestSecrets::code);
        state.form().setValue(kPassword, TestSecrets::newPassword);
        state.form().setValue(kConfirmPassword, TestSecrets::newPassword);
        state.sms().sendSmsCode();
        QVERIFY(!state.form().canSubmit());
        // Ignored because canSubmit is false, so no reset request is sent.
        state.resetPassword();
        waitForRequests("/api/auth/send-sms", 1);
        // Gives a wrongly sent reset request time to arrive before counting.
        settle();
        QCOMPARE(server.requestsTo("/api/auth/reset-password").size(), 0);
    }

    void backWhileCountingLeavesNoTicking()
    {
        TestSession session(server);
        TestNavigator navigator({"HomeScreen", "LoginScreen", "ForgotPasswordScreen"});
        answer(server, "POST", "/api/auth/send-sms", 200, R"({"message":"验证码发送成功"})");
        auto *state = new ForgotPasswordScreenState;
        // Becomes null once the state is deleted, which confirms the deletion.
        QPointer<ForgotPasswordScreenState> guard(state);
        state->form().setValue(kPhone, QStringLiteral("13812345678"));
        state->sms().sendSmsCode();
        // Waits until the tick chain has started, so there is something pending to be discarded.
        QTRY_VERIFY(state->sms().countdownScheduled());
        state->goBack();
        QCOMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen"}));
        // The view destroys the state with the screen; the pending tick goes with it.
        delete state;
        QVERIFY(!guard);
        // Runs any queued work after the deletion; nothing may act on the deleted state.
        settle();
    }

    void resetResponseAfterCloseChangesNothing()
    {
        TestSession session(server);
        TestNavigator navigator({"HomeScreen", "LoginScreen", "ForgotPasswordScreen"});
        answer(server, "POST", "/api/auth/reset-password", 200, R"({"message":"密码重置成功"})");
        auto *state = new ForgotPasswordScreenState;
        state->form().setValue(kPhone, QStringLiteral("13812345678"));
        state->form().setValue(kCode, TestSecrets::code);
        state->form().setValue(kPassword, TestSecrets::newPassword);
        state->form().setValue(kConfirmPassword, TestSecrets::newPassword);
        state->resetPassword();
        // Pops the screen as the back link would, and the state is then destroyed as its view
        // would destroy it.
        navigator->pop(); // "返回登录" while the request runs
        delete state;
        // The late success is still handled far enough to be logged.
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("重置密码成功")));
        settle();
        // The finished reset pops nothing further and shows no message.
        QCOMPARE(navigator->screens(), QStringList({"HomeScreen", "LoginScreen"}));
        QVERIFY(lastMessage().isEmpty());
    }

    void registerResponseAfterCloseChangesNothing()
    {
        TestSession session(server);
        TestNavigator navigator({"HomeScreen", "LoginScreen", "RegisterScreen"});
        answer(server, "POST", "/api/auth/register-with-sms", 400, R"({"message":"验证码错误"})");
        auto *state = new RegisterScreenState;
        state->form().setValue(kPhone, QStringLiteral("13812345678"));
        state->form().setValue(kCode, TestSecrets::code);
        state->form().setValue(kPassword, TestSecrets::password);
        state->form().setValue(kConfirmPassword, TestSecrets::password);
        state->form().setValue(kAgreedToTerms, true);
        state->registerUser();
        // Destroyed while the refused registration is in flight; the error is still logged, but
        // the stack keeps all three screens.
        delete state;
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("Register error")));
        settle();
        QCOMPARE(navigator->depth(), 3);
    }

    // ---- terms dialog ----

    void termsDialogShowsWhatTheFetchGives_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("text"); // content when loaded, error text when failed

        // Tags are removed but entities are kept as written.
        QTest::newRow("tags removed, entities kept")
            << 200 << QByteArray(R"({"code":1,"msg":"ok","data":{"info":{"content":"<h1>用户协议</h1><p>第一条 &amp; 第二条&nbsp;</p><br/>"}}})")
            << int(TermsDialogState::Loaded) << "用户协议第一条 &amp; 第二条&nbsp;";
        // A tag spanning a line break is removed whole.
        QTest::newRow("tag across lines") << 200 << QByteArray(R"({"data":{"info":{"content":"<a\nhref='x'>链接</a>\n下一行"}}})")
                                          << int(TermsDialogState::Loaded) << "链接\n下一行";
        // A '<' without a closing '>' is not treated as a tag.
        QTest::newRow("lone bracket stays") << 200 << QByteArray(R"({"data":{"info":{"content":"1 < 2"}}})")
                                            << int(TermsDialogState::Loaded) << "1 < 2";
        // Bodies whose data, info or content do not have the expected shape still load, with empty
        // content.
        QTest::newRow("missing info") << 200 << QByteArray(R"({"data":{}})") << int(TermsDialogState::Loaded) << "";
        QTest::newRow("data not an object") << 200 << QByteArray(R"({"data":"x"})") << int(TermsDialogState::Loaded) << "";
        QTest::newRow("content not text") << 200 << QByteArray(R"({"data":{"info":{"content":5}}})")
                                          << int(TermsDialogState::Loaded) << "";
        // A JSON null gives NoDocument rather than Loaded or Failed.
        QTest::newRow("json null") << 200 << QByteArray("null") << int(TermsDialogState::NoDocument) << "";
        // An HTTP error or a body that is not a JSON object gives Failed, with the error text
        // wrapping the underlying message in the prefixes shown.
        QTest::newRow("server error") << 500 << QByteArray(R"({"msg":"x"})") << int(TermsDialogState::Failed)
                                      << "错误: Exception: 网络请求失败: Exception: HTTP 500";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << int(TermsDialogState::Failed)
                                  << "错误: Exception: 网络请求失败: Exception: 服务器返回的数据格式错误";
        QTest::newRow("array") << 200 << QByteArray("[1]") << int(TermsDialogState::Failed)
                               << "错误: Exception: 网络请求失败: Exception: 服务器返回的数据格式错误";
    }

    void termsDialogShowsWhatTheFetchGives()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, phase);
        QFETCH(QString, text);
        TestSession session(server);
        answer(server, "GET", "/api/index", status, body);
        TermsDialogState state;
        state.setUrl(TermsDialogState::addressFor(QStringLiteral("用户协议")));
        state.load();
        // load() enters Loading synchronously, before any answer arrives.
        QCOMPARE(state.phase(), TermsDialogState::Loading);
        QTRY_VERIFY(state.phase() != TermsDialogState::Loading);
        QCOMPARE(int(state.phase()), phase);
        // Failed rows compare the error text, and every other phase compares the content.
        QCOMPARE(phase == TermsDialogState::Failed ? state.errorText() : state.content(), text);
    }

    void termsFetchHasNoHeadersAndRepeats()
    {
        TestSession session(server);
        acceptLogin(server);
        // Signs in first, so the session holds credentials that the terms fetch must not send.
        await(Services::auth().login(QStringLiteral("13812345678"), TestSecrets::password));
        // Drops the sign-in records, so requests() below holds only the terms fetches.
        server.reset();
        answer(server, "GET", "/api/index", 200, R"({"data":{"info":{"content":"x"}}})");
        TermsDialogState state;
        state.setUrl(TermsDialogState::addressFor(QStringLiteral("隐私政策")));
        state.load();
        QTRY_COMPARE(state.phase(), TermsDialogState::Loaded);
        state.load();
        // Each load() fetches again, giving two requests rather than a cached result.
        QTRY_COMPARE(server.requests().size(), 2);
        // Checks the first fetch: a bare GET with id=2 for the privacy title and no Authorization
        // or Content-Type header.
        const RecordedRequest sent = server.requests().constFirst();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.query, QByteArray("id=2"));
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(!sent.hasHeader("Content-Type"));
    }

    void termsUnreachableShowsFailure()
    {
        TestSession session(server);
        server.on("GET", "/api/index", [](const RecordedRequest &) { return ScriptedResponse::close(); });
        TermsDialogState state;
        state.setUrl(TermsDialogState::addressFor(QStringLiteral("用户协议")));
        state.load();
        QTRY_COMPARE(state.phase(), TermsDialogState::Failed);
        QVERIFY(state.errorText().startsWith(QStringLiteral("错误: Exception: 网络请求失败: Exception: ")));
    }

    void termsResponseAfterCloseIsDropped()
    {
        // Any warning printed during this test fails it, so handling the late answer for a deleted
        // dialog must print none.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        TestSession session(server);
        // The held response stays with the server until release() sends it.
        server.on("GET", "/api/index", [](const RecordedRequest &) {
            return ScriptedResponse::held(200, R"({"data":{"info":{"content":"<p>迟到的协议</p>"}}})");
        });
        auto *state = new TermsDialogState;
        state->setUrl(TermsDialogState::addressFor(QStringLiteral("用户协议")));
        state->load();
        // One held response means the fetch has reached the server.
        QTRY_COMPARE(server.heldCount(), 1);
        delete state; // the dialog closed while the fetch runs
        // Sends the held answer after the dialog has been destroyed.
        server.release(0);
        settle();
        // The probe's answer comes through the same client after the late one, whose fetch has
        // then run to its end.
        QCOMPARE(requestsAfterAProbe(server), 1);
        settle();
        // The dropped answer also shows no message bar.
        QVERIFY(messages->isEmpty());
    }

    // What removing the tags leaves: runs of blank lines become one empty line.
    void termsBlankLinesFolded_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraphs on their own lines") << "<h3>第一条</h3>\n\n\n<p>内容</p>\n\n\n\n<p>第二条</p>"
                                                       << "第一条\n\n内容\n\n第二条";
        QTest::newRow("lines of blanks are blank") << "a\n  \n\t\n<p> </p>\nb" << "a\n\nb";
        QTest::newRow("one line break stays") << "a\nb" << "a\nb";
        QTest::newRow("one blank line stays") << "a\n\nb" << "a\n\nb";
        // Blank lines before and after the text are removed entirely.
        QTest::newRow("none before or after") << "\n\n<div>\n正文\n</div>\n\n" << "正文";
        // Only blank runs are folded; the indentation of the following line is kept.
        QTest::newRow("indent of a line kept") << "a\n\n\n  b" << "a\n\n  b";
        // Text made only of tags and line breaks becomes empty.
        QTest::newRow("only tags") << "<br/>\n<br/>\n" << "";
    }

    void termsBlankLinesFolded()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        // Builds the same data.info.content shape the fetch reads, so plainContent is tested
        // without the network.
        const Json document = {{"data", {{"info", {{"content", html.toStdString()}}}}}};
        QCOMPARE(TermsDialogState::plainContent(document), text);
    }

    // ---- home tabs ----

    void homeTabs()
    {
        // Trace: 0 is already selected, so it emits nothing; 2 switches; 2 again emits nothing; 1
        // and 3 switch, giving 3 switches in all. Tapping 3 twice more emits two renew requests,
        // while re-tapping 0 and 2 earlier emitted none. Then 4 and -1 are ignored, leaving 3
        // selected.
        HomeScreenState home;
        QSignalSpy switched(&home, &HomeScreenState::selectedIndexChanged);
        QSignalSpy renewed(&home, &HomeScreenState::screenRenewRequested);
        QCOMPARE(home.selectedIndex(), 0);
        QCOMPARE(home.screenUrl().toString(), QStringLiteral("qrc:/Mirelune/events/ListScreen.qml"));
        home.onItemTapped(0);
        QCOMPARE(switched.size(), 0);
        home.onItemTapped(2);
        QCOMPARE(home.screenUrl().toString(), QStringLiteral("qrc:/Mirelune/calendar/CalendarScreen.qml"));
        home.onItemTapped(2);
        QCOMPARE(switched.size(), 1);
        home.onItemTapped(1);
        QCOMPARE(home.screenUrl().toString(), QStringLiteral("qrc:/Mirelune/articles/TutorialListScreen.qml"));
        home.onItemTapped(3);
        QCOMPARE(home.screenUrl().toString(), QStringLiteral("qrc:/Mirelune/profile/ProfileScreen.qml"));
        QCOMPARE(renewed.size(), 0);
        home.onItemTapped(3);
        home.onItemTapped(3);
        QCOMPARE(renewed.size(), 2);
        QCOMPARE(switched.size(), 3);
        home.onItemTapped(4);
        home.onItemTapped(-1);
        QCOMPARE(home.selectedIndex(), 3);
    }

    // ---- loading figure ----

    void loadingCurves_data()
    {
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("degrees");
        // 2 * 3.14159 radians converted with the exact M_PI is about 359.9997 degrees, just short
        // of a full turn.
        const qreal turn = 2 * 3.14159 * 180 / M_PI;
        // Scale rises from 0.8 at the start to 1.0 at the halfway point and then holds, while
        // rotation grows in proportion to progress, progress * turn.
        QTest::newRow("start") << 0.0 << 0.8 << 0.0;
        QTest::newRow("quarter: halfway up") << 0.25 << 0.9 << turn / 4;
        // With the 1500 ms period checked below, progress 0.5 is 750 ms.
        QTest::newRow("750 ms: full size") << 0.5 << 1.0 << turn / 2;
        QTest::newRow("second half holds") << 0.75 << 1.0 << turn * 0.75;
        QTest::newRow("end: a hair short of a turn") << 1.0 << 1.0 << turn;
    }

    void loadingCurves()
    {
        QFETCH(qreal, progress);
        QFETCH(qreal, scale);
        QFETCH(qreal, degrees);
        CustomLoadingAnimationState clock;
        clock.setProgress(progress);
        // Compared within 1e-6, since the curves are computed in floating point.
        QVERIFY(qAbs(clock.scale() - scale) < 1e-6);
        QVERIFY(qAbs(clock.rotationDegrees() - degrees) < 1e-6);
        // Even at progress 1 the angle stays below 360, because turn is built from 3.14159.
        QVERIFY(clock.rotationDegrees() < 360.0);
    }

    void loadingScaleEasesInAndOut()
    {
        // Slow at both ends of the first half, rising all the way.
        const qreal early = CustomLoadingAnimationState::scaleAt(0.05) - 0.8;
        // Both rises span 0.05 of progress. A smaller rise near the start than around the quarter
        // mark shows the slow start, and scale still below 1.0 at 0.49 shows the slow approach to
        // full size.
        const qreal middle = CustomLoadingAnimationState::scaleAt(0.275) - CustomLoadingAnimationState::scaleAt(0.225);
        QVERIFY(early < middle);
        QVERIFY(CustomLoadingAnimationState::scaleAt(0.49) < 1.0);
        // A temporary object with this test as its parent; its period is 1500 ms.
        QCOMPARE(CustomLoadingAnimationState(this).periodMs(), 1500);
    }
};

// QTEST_MAIN provides main, which creates the application object and runs every test slot. The
// .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AccountScreensTest)
#include "tst_account_screens.moc"
