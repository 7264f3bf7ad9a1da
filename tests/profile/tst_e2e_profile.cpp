// The profile screens against the real reference server: profile edit seen on the card,
// password change then sign-in only with the new one, the demo account's logs, the user list for
// administrators only, and account deletion.
#include "auth_service.h"
#include "console_capture.h"
#include "demo_session.h"
#include "edit_profile_screen.h"
#include "navigator.h"
#include "paged_list_model.h"
#include "profile_screen.h"
#include "reference_server.h"
#include "test_session.h"
#include "usage_records_screen.h"
#include "users_screen.h"

#include <QTest>

// The server is started once with the demo account's phone as the administrator, so only that
// account may list users. Each test gets a new session with an empty in-memory secure store and a
// new navigator.
class EndToEndProfileTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    // Installed as a service for the whole run and removed in cleanupTestCase before the server
    // stops.
    Messages bar;
    std::unique_ptr<TestSession> session;
    // Stands in for the root: shows the login screen when the session ends.
    std::unique_ptr<TestNavigator> navigator;

    // A fresh account with its own number, signed in.
    void signUp(const QString &phone)
    {
        registerAccount(*server, phone, phone);
        // Sign-up leaves the session signed in; the navigator then starts at the root, so a later
        // sign-out shows as the screens becoming the login screen alone.
        QVERIFY(Services::auth().isLoggedIn());
        (*navigator)->start(QStringLiteral("/"));
    }

    void signIn(const QString &name, const QString &password)
    {
        await(Services::auth().login(name, password));
        QVERIFY(Services::auth().isLoggedIn());
        (*navigator)->start(QStringLiteral("/"));
    }

    // Empty when the login succeeds, so one helper asserts both refusal and acceptance of a
    // password.
    static QString loginFailure(const QString &name, const QString &password)
    {
        return failureOf(Services::auth().login(name, password));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true,
                                                   QStringList{QStringLiteral("--admin-phone"), DemoAccount::phone});
        QVERIFY(server->started());
        // Only the third service slot is filled; the other two stay null.
        Services::install({nullptr, nullptr, &bar});
    }

    void init()
    {
        navigator.reset();
        // A fresh memory store per test, so no token carries over from the previous account.
        session = std::make_unique<TestSession>(AuthService::Origins{server->backend(), server->content()},
                                                std::make_shared<MemorySecureStore>());
        navigator = std::make_unique<TestNavigator>();
    }

    void cleanup()
    {
        navigator.reset();
        session.reset();
    }

    void cleanupTestCase()
    {
        // After the server stops, the whole run's console output is searched for each test secret.
        Services::install({});
        server.reset();
        for (const QString &secret : {TestSecrets::password, TestSecrets::newPassword, TestSecrets::tokenHeader})
            QVERIFY2(!ConsoleCapture::contains(secret), qPrintable(secret));
    }

    void profileEditShowsOnTheCard()
    {
        signUp(QStringLiteral("13911110001"));
        ProfileScreenState profile;
        QCOMPARE(profile.displayName(), QStringLiteral("13911110001"));
        EditProfileScreenState edit;
        // The surrounding spaces are dropped on save, as the card shows straight after.
        edit.setUsername(QStringLiteral(" 小明同学 "));
        edit.setEmail(QStringLiteral("ming@example.com"));
        edit.saveProfile();
        QTRY_VERIFY_WITH_TIMEOUT(!edit.busy(), 10000);
        QCOMPARE(profile.displayName(), QStringLiteral("小明同学"));
        // Read back from the server, as the card does after the edit screen closes.
        Services::auth().updateCurrentUser(QStringLiteral("stale@example.com"), QStringLiteral("stale"));
        profile.start();
        QTRY_COMPARE_WITH_TIMEOUT(profile.displayName(), QStringLiteral("小明同学"), 10000);
        QCOMPARE(profile.emailText(), QStringLiteral("ming@example.com"));
        QVERIFY(profile.showPhone());
        // The phone is masked to its first three and last four digits.
        QCOMPARE(profile.phoneText(), QStringLiteral("139****0001"));
    }

    void passwordChangeThenOnlyTheNewOneSignsIn()
    {
        const QString phone = QStringLiteral("13911110002");
        signUp(phone);
        EditProfileScreenState edit;
        edit.setOldPassword(TestSecrets::password);
        edit.setNewPassword(TestSecrets::newPassword);
        edit.setConfirmPassword(TestSecrets::newPassword);
        edit.changePassword();
        QTRY_VERIFY_WITH_TIMEOUT(!edit.busy(), 10000);
        // A successful change clears the password fields.
        QVERIFY(edit.newPassword().isEmpty());

        ProfileScreenState profile;
        profile.logout();
        QTRY_COMPARE((*navigator)->screens(), QStringList{QStringLiteral("LoginScreen")});
        // The old password is refused and leaves the session signed out; the new one then signs
        // in.
        QVERIFY(!loginFailure(phone, TestSecrets::password).isEmpty());
        QVERIFY(!Services::auth().isLoggedIn());
        QCOMPARE(loginFailure(phone, TestSecrets::newPassword), QString());
        QVERIFY(Services::auth().isLoggedIn());
    }

    void demoLogsRunToSeveralPages_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("sms") << "sms";
        QTest::newRow("voice") << "voice";
    }

    void demoLogsRunToSeveralPages()
    {
        QFETCH(QString, type);
        signIn(DemoAccount::phone, DemoAccount::password);
        UsageRecordsScreenState log;
        log.setType(type);
        log.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(log.records()->loaded(), 10000);
        QVERIFY(log.errorText().isEmpty());
        QCOMPARE(log.records()->count(), 10);
        QVERIFY(log.records()->hasMore());
        QVERIFY(log.total() > 10);
        // Equal arguments to onScroll load the next page, growing the list from 10 to 20 records.
        log.onScroll(1000, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(log.records()->count(), 20, 10000);
        const UsageRecord first = log.records()->itemAt<UsageRecord>(0);
        QCOMPARE(first.formattedPhone(), QStringLiteral("138****8000"));
        QVERIFY(!first.titleText().isEmpty());
        QCOMPARE(first.isSms(), type == QLatin1String("sms"));
    }

    void userListIsForAdministrators()
    {
        {
            signIn(DemoAccount::phone, DemoAccount::password);
            UsersScreenState users;
            users.load();
            QTRY_VERIFY_WITH_TIMEOUT(users.users()->loaded(), 10000);
            QVERIFY(users.errorText().isEmpty());
            QVERIFY(users.users()->count() >= 1);
            QCOMPARE(users.users()->itemAt<UserCardInfo>(0).phone, DemoAccount::phone);
        }
        signUp(QStringLiteral("13911110003"));
        UsersScreenState users;
        users.load();
        QTRY_VERIFY_WITH_TIMEOUT(!users.users()->loading(), 10000);
        // Each layer prefixes its own text to the failure beneath it, and the list stays empty.
        QCOMPARE(users.errorText(), QStringLiteral("加载用户列表失败: Exception: 获取用户列表失败: Exception: 没有权限执行此操作"));
        QCOMPARE(users.users()->count(), 0);
    }

    void deletedAccountCannotSignIn()
    {
        const QString phone = QStringLiteral("13911110004");
        signUp(phone);
        (*navigator)->pushScreen(QStringLiteral("EditProfileScreen"));
        EditProfileScreenState edit;
        edit.requestDeleteAccount();
        edit.answerDeleteWarning(true);
        // A warning and a typed confirmation are both needed; the confirmation word is accepted
        // with surrounding spaces, after which the screens become the login screen alone.
        edit.answerDeleteConfirmation(true, QStringLiteral(" 注销 "));
        QTRY_COMPARE_WITH_TIMEOUT((*navigator)->screens(), QStringList{QStringLiteral("LoginScreen")}, 10000);
        QVERIFY(!Services::auth().isLoggedIn());
        QVERIFY(!loginFailure(phone, TestSecrets::password).isEmpty());
    }
};

QTEST_MAIN(EndToEndProfileTest)
#include "tst_e2e_profile.moc"
