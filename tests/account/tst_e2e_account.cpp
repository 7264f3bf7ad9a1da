// The account screens against the real reference server: sign-up with the code it sends,
// a password reset followed by sign-in, and the server's own refusal in the banner.
#include "account_checks.h"
#include "auth_service.h"
#include "console_capture.h"
#include "demo_session.h"
#include "forgot_password_screen.h"
#include "login_screen.h"
#include "navigator.h"
#include "reference_server.h"
#include "register_screen.h"
#include "test_session.h"

#include <QTest>

using namespace AccountFields;

namespace {
// The reset test makes this the demo account's new password and then signs in with it. It must
// differ from DemoAccount::password, because the test checks that the old one is refused.
const QString kNewPassword = TestSecrets::newPassword;
} // namespace

// One reference server and one navigator serve all test functions. Each test builds its own
// TestSession over the server's backend and content, with a fresh MemorySecureStore.
class EndToEndAccountTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    // Installed into Services by raw pointer, so it must stay alive until cleanupTestCase installs
    // empty services.
    std::unique_ptr<Navigator> navigator;
    Messages bar;

    // Each test starts here so that later checks of navigator->current() see only its own moves.
    // The comparison fails the test if /login does not open LoginScreen.
    void startAtLogin()
    {
        navigator->start(QStringLiteral("/login"));
        QCOMPARE(navigator->current(), QStringLiteral("LoginScreen"));
    }

private Q_SLOTS:
    // A failed server start ends initTestCase at the QVERIFY, and Qt Test then skips every test
    // function.
    void initTestCase()
    {
        ConsoleCapture::install();
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        QVERIFY(server->started());
        navigator = std::make_unique<Navigator>();
        Services::install({nullptr, navigator.get(), &bar});
    }

    // Services are emptied first, then the server is stopped by destroying it.
    void cleanupTestCase()
    {
        Services::install({});
        server.reset();
    }

    // The code the server records for the phone is read back and typed in. Registration must reach
    // HomeScreen within 15 seconds with a logged-in user, a positive id and the registered phone.
    void signUpWithTheSentCodeLandsOnHome()
    {
        TestSession session({server->backend(), server->content()}, std::make_shared<MemorySecureStore>());
        startAtLogin();
        const QString phone = QStringLiteral("13912345678");
        RegisterScreenState state;
        state.form().setValue(kPhone, phone);
        state.form().setValue(kPassword, TestSecrets::password);
        state.form().setValue(kConfirmPassword, TestSecrets::password);
        state.form().setValue(kAgreedToTerms, true);
        state.sms().sendSmsCode();
        // Sending is asynchronous, so the server is polled for up to 10 seconds until it holds a
        // code for this phone.
        QTRY_VERIFY_WITH_TIMEOUT(!server->smsCode(phone).isEmpty(), 10000);
        QTRY_COMPARE(state.sms().countdown(), 60);
        state.form().setValue(kCode, server->smsCode(phone));
        state.registerUser();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->current(), QStringLiteral("HomeScreen"), 15000);
        QVERIFY(Services::auth().isLoggedIn());
        QVERIFY(Services::auth().currentUser()->id > 0);
        QCOMPARE(Services::auth().currentUser()->phone, std::optional<QString>(phone));
        QVERIFY(state.form().errorMessage().isEmpty());
    }

    void wrongPasswordShowsTheServersMessage()
    {
        TestSession session({server->backend(), server->content()}, std::make_shared<MemorySecureStore>());
        startAtLogin();
        LoginScreenState state;
        state.form().setValue(kPhone, DemoAccount::phone);
        state.form().setValue(kPassword, QStringLiteral("wrong-pass-1"));
        state.form().setValue(kAgreedToTerms, true);
        state.login();
        QTRY_VERIFY_WITH_TIMEOUT(!state.form().errorMessage().isEmpty(), 10000);
        // The banner must be the login-failure prefix followed by the server's own text: it starts
        // with the prefix, is longer than it and holds no Exception wording.
        QVERIFY(state.form().errorMessage().startsWith(QStringLiteral("登录失败: ")));
        QVERIFY(!state.form().errorMessage().contains(QStringLiteral("Exception")));
        QVERIFY(state.form().errorMessage().size() > QStringLiteral("登录失败: ").size());
        QCOMPARE(navigator->current(), QStringLiteral("LoginScreen"));
        QVERIFY(!Services::auth().isLoggedIn());
    }

    void tokenRenewalKeepsTheSession()
    {
        TestSession session({server->backend(), server->content()}, std::make_shared<MemorySecureStore>());
        startAtLogin();
        LoginScreenState state;
        state.form().setValue(kPhone, DemoAccount::phone);
        state.form().setValue(kPassword, DemoAccount::password);
        state.form().setValue(kAgreedToTerms, true);
        state.login();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->current(), QStringLiteral("HomeScreen"), 15000);
        // refreshToken's outcome, read through failureOf, is expected to be an empty string, and
        // the session must keep its login and its token.
        QCOMPARE(failureOf(Services::auth().refreshToken()), QString());
        QVERIFY(Services::auth().isLoggedIn());
        QVERIFY(Services::auth().token());
    }

    // Qt Test runs test functions in declaration order, and this one is last. It changes the demo
    // account's password on a server that lives for the whole run, so the tests above that sign in
    // with DemoAccount::password depend on it running after them.
    void resetPasswordThenSignInWithTheNewOne()
    {
        TestSession session({server->backend(), server->content()}, std::make_shared<MemorySecureStore>());
        startAtLogin();
        navigator->pushScreen(QStringLiteral("ForgotPasswordScreen"));
        {
            ForgotPasswordScreenState state;
            state.form().setValue(kPhone, DemoAccount::phone);
            state.sms().sendSmsCode();
            QTRY_VERIFY_WITH_TIMEOUT(!server->smsCode(DemoAccount::phone).isEmpty(), 10000);
            state.form().setValue(kCode, server->smsCode(DemoAccount::phone));
            state.form().setValue(kPassword, kNewPassword);
            state.form().setValue(kConfirmPassword, kNewPassword);
            state.resetPassword();
            // A successful reset returns the navigator to LoginScreen with no error on the form.
            QTRY_COMPARE_WITH_TIMEOUT(navigator->current(), QStringLiteral("LoginScreen"), 10000);
            QVERIFY(state.form().errorMessage().isEmpty());
        }
        LoginScreenState login;
        login.form().setValue(kPhone, DemoAccount::phone);
        login.form().setValue(kPassword, DemoAccount::password);
        login.form().setValue(kAgreedToTerms, true);
        login.login();
        QTRY_VERIFY_WITH_TIMEOUT(!login.form().errorMessage().isEmpty(), 10000); // the old one is gone

        // The same form is reused, so only the password changes; the phone and the terms box keep
        // their values.
        login.form().setValue(kPassword, kNewPassword);
        login.login();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->current(), QStringLiteral("HomeScreen"), 10000);
        QCOMPARE(Services::auth().currentUser()->phone, std::optional<QString>(DemoAccount::phone));
    }
};

QTEST_MAIN(EndToEndAccountTest)
#include "tst_e2e_account.moc"
