// The first route: chosen once from the stored session, without asking the backend.
#include "auth_service.h"
#include "console_capture.h"
#include "main.h"
#include "navigator.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QQuickView>
#include <QTest>

// Each row seeds the stored user and token, installs the root view, and checks the screen stack,
// whether entries survive, and that no request reached the server.
class StartupTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    void firstRoute_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<bool>("entriesKept");
        const QString user = QStringLiteral(R"({"id":7,"username":"alice","email":null,"phone":null,"avatar":null,"createdAt":null,"updatedAt":null})");
        // The token's expiry lies far in the past. The row still expects the home screen, because
        // the route is chosen from storage alone.
        const QString expired = QStringLiteral(R"({"accessToken":"x.y.z","refreshToken":"x.y.z","tokenType":"Bearer","expiresIn":60,"createdAt":"2020-01-01T00:00:00.000"})");
        const QStringList home{QStringLiteral("HomeScreen")};
        const QStringList login{QStringLiteral("HomeScreen"), QStringLiteral("LoginScreen")};
        QTest::newRow("no stored session") << QString() << QString() << login << false;
        QTest::newRow("stored user and expired token") << user << expired << home << true;
        QTest::newRow("user without token") << user << QString() << login << true;
        // A lone user or a lone token leads to login, but the entry is left in storage.
        QTest::newRow("token without user") << QString() << expired << login << true;
        // A damaged user or token empties storage of both entries, which is why kept is false.
        QTest::newRow("damaged user") << QStringLiteral("[") << expired << login << false;
        QTest::newRow("damaged token") << user << QStringLiteral(R"({"accessToken":1})") << login << false;
    }

    void firstRoute()
    {
        QFETCH(QString, user);
        QFETCH(QString, token);
        QFETCH(QStringList, stack);
        QFETCH(bool, entriesKept);
        // The server is reset so that the request count below starts at zero for each row.
        server.reset();
        TestSession session(server);
        if (!user.isEmpty())
            session.preferences->setString(QStringLiteral("user"), user);
        if (!token.isEmpty())
            session.secureStore->m_entries.insert(QStringLiteral("token"), token);

        InstalledNavigator navigator;
        QQuickView view;
        view.resize(400, 800);
        // Initialization finishes before the root is installed, so the first route sees the
        // restored session.
        await(Services::auth().initialize());
        mirelune_install_root(&view);
        QVERIFY(view.rootObject());
        QCOMPARE(Services::navigator()->screens(), stack);
        // Zero requests proves the route was chosen without asking the backend.
        QCOMPARE(server.requests().size(), 0);
        const bool kept = session.preferences->getString(QStringLiteral("user")).has_value() ||
                          session.secureStore->m_entries.contains(QStringLiteral("token"));
        QCOMPARE(kept, entriesKept);
    }

    // Logging out from a deeper stack must replace it with the login screen alone. Popping then
    // must not reveal anything beneath that screen.
    void signingOutLeavesOnlyTheLoginScreen()
    {
        server.reset();
        TestSession session(server);
        session.preferences->setString(QStringLiteral("user"), QStringLiteral(R"({"id":7,"username":"alice"})"));
        session.secureStore->m_entries.insert(QStringLiteral("token"),
            QStringLiteral(R"({"accessToken":"x.y.z","refreshToken":"x.y.z","tokenType":"Bearer","expiresIn":3600})"));
        InstalledNavigator navigator;
        QQuickView view;
        await(Services::auth().initialize());
        mirelune_install_root(&view);
        Services::navigator()->pushNamed(QStringLiteral("/users"));
        // Depth 2 means the home screen with the users screen pushed on top.
        QCOMPARE(Services::navigator()->depth(), 2);
        await(Services::auth().logout());
        QCOMPARE(Services::navigator()->screens(), QStringList{QStringLiteral("LoginScreen")});
        Services::navigator()->pop();
        QCOMPARE(Services::navigator()->screens(), QStringList{QStringLiteral("LoginScreen")});
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
