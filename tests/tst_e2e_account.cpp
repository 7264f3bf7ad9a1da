// The account screens against the real reference server: sign-up with the code it sends,
// a password reset followed by sign-in, and the server's own refusal in the banner.
#include "auth_service.h"
#include "console_capture.h"
#include "forgot_password_screen.h"
#include "login_screen.h"
#include "navigator.h"
#include "reference_server.h"
#include "register_screen.h"
#include "test_session.h"

#include <QTest>

namespace {
// The demo account's phone and password; resetPasswordThenSignInWithTheNewOne replaces the
// password on the server for the rest of the run.
const QString kDemoPhone = QStringLiteral("13800138000");
const QString kDemoPassword = QStringLiteral("demo1234");
const QString kNewPassword = TestSecrets::newPassword;
} // namespace

class EndToEndAccountTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    std::unique_ptr<Navigator> navigator;
    // Installed along with the navigator for every case; each TestSession keeps it because the
    // message slot is already filled.
    Messages bar;

    void startAtLogin()
    {
        // Called in every case so each starts from a fresh login stack, wherever the previous case
        // left the navigator.
        navigator->start(QStringLiteral("/login"));
        QCOMPARE(navigator->current(), QStringLiteral("LoginScreen"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        QVERIFY(server->started());
        navigator = std::make_unique<Navigator>();
        // The auth slot stays null; each case's TestSession fills it and puts null back when it
        // ends, while the navigator and bar stay.
        Services::install({nullptr, navigator.get(), &bar});
    }

    void cleanupTestCase()
    {
        // Empties the Services set before the server is stopped and the navigator is destroyed, so
        // no installed pointer outlives them.
        Services::install({});
        server.reset();
    }

    void signUpWithTheSentCodeLandsOnHome()
    {
        // Backend and content origins both come from the reference server, and the store starts
        // empty so no credentials carry over between cases.
        TestSession session({server->backend(), server->content()}, std::make_shared<MemorySecureStore>());
        startAtLogin();
        const QString phone = QStringLiteral("13912345678");
        RegisterScreenState state;
        state.setPhone(phone);
        state.setPassword(TestSecrets::password);
        state.setConfirmPassword(TestSecrets::password);
        state.setAgreedToTerms(true);
        state.sendSmsCode();
        // The code is read back from the server itself, allowing up to 10 s for the send to reach
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(!server->smsCode(phone).isEmpty(), 10000);
        // The resend countdown starts at 60 only after a send succeeded.
        QTRY_COMPARE(state.countdown(), 60);
        state.setCode(server->smsCode(phone));
        state.registerUser();
        // Registration signs the user in and ends on home, allowing 15 s.
        QTRY_COMPARE_WITH_TIMEOUT(navigator->current(), QStringLiteral("HomeScreen"), 15000);
        QVERIFY(Services::auth().isLoggedIn());
        QVERIFY(Services::auth().currentUser()->id > 0);
        QCOMPARE(Services::auth().currentUser()->phone, std::optional<QString>(phone));
        QVERIFY(state.errorMessage().isEmpty());
    }

    void wrongPasswordShowsTheServersMessage()
    {
        TestSession session({server->backend(), server->content()}, std::make_shared<MemorySecureStore>());
        startAtLogin();
        LoginScreenState state;
        state.setPhone(kDemoPhone);
        state.setPassword(QStringLiteral("wrong-pass-1"));
        state.setAgreedToTerms(true);
        state.login();
        QTRY_VERIFY_WITH_TIMEOUT(!state.errorMessage().isEmpty(), 10000);
        // The banner must be the prefix followed by the server's own non-empty text, never a raw
        // exception name.
        QVERIFY(state.errorMessage().startsWith(QStringLiteral("登录失败: ")));
        QVERIFY(!state.errorMessage().contains(QStringLiteral("Exception")));
        QVERIFY(state.errorMessage().size() > QStringLiteral("登录失败: ").size());
        QCOMPARE(navigator->current(), QStringLiteral("LoginScreen"));
        QVERIFY(!Services::auth().isLoggedIn());
    }

    void resetPasswordThenSignInWithTheNewOne()
    {
        TestSession session({server->backend(), server->content()}, std::make_shared<MemorySecureStore>());
        startAtLogin();
        // Pushed on top of login, so the return to LoginScreen after a reset can be observed.
        navigator->pushScreen(QStringLiteral("ForgotPasswordScreen"));
        {
            ForgotPasswordScreenState state;
            state.setPhone(kDemoPhone);
            state.sendSmsCode();
            QTRY_VERIFY_WITH_TIMEOUT(!server->smsCode(kDemoPhone).isEmpty(), 10000);
            state.setCode(server->smsCode(kDemoPhone));
            state.setPassword(kNewPassword);
            state.setConfirmPassword(kNewPassword);
            state.resetPassword();
            QTRY_COMPARE_WITH_TIMEOUT(navigator->current(), QStringLiteral("LoginScreen"), 10000);
            QVERIFY(state.errorMessage().isEmpty());
        }
        // Created after the block, so the forgot-password state has been destroyed first.
        LoginScreenState login;
        login.setPhone(kDemoPhone);
        login.setPassword(kDemoPassword);
        login.setAgreedToTerms(true);
        login.login();
        // Any error counts: the old password is refused, and the message text is not checked here.
        QTRY_VERIFY_WITH_TIMEOUT(!login.errorMessage().isEmpty(), 10000); // the old one is gone

        // Same state object; the earlier error is still set, so success is judged by navigation,
        // not by the banner.
        login.setPassword(kNewPassword);
        login.login();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->current(), QStringLiteral("HomeScreen"), 10000);
        QCOMPARE(Services::auth().currentUser()->phone, std::optional<QString>(kDemoPhone));
    }
};

QTEST_MAIN(EndToEndAccountTest)
#include "tst_e2e_account.moc"
