// The session in the real credential store (Secret Service over D-Bus), and the refusal to
// write the token anywhere else when no store can be reached.
#include "auth_service.h"
#include "console_capture.h"
#include "preferences.h"
#include "scripted_server.h"
#include "secure_store.h"
#include "test_session.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTest>

class KeyringTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    InstalledTransport transport;
    // The process id in the service name keeps parallel runs from reading or deleting each other's
    // keyring entries.
    const QString service = QStringLiteral("MireluneTest-%1").arg(QCoreApplication::applicationPid());

    // A session over these stores, as a new process would build it.
    std::unique_ptr<AuthService> sessionOver(SharedPreferencesPlugin &preferences)
    {
        // Both origins point at the scripted server. The caller passes in the preferences, so a
        // second session built over the same file reads what the first one wrote.
        return std::make_unique<AuthService>(AuthService::Origins{server.origin(), server.origin()}, preferences,
                                             std::make_shared<KeychainStore>(service));
    }

    QString signIn(AuthService &session)
    {
        // The claims give exp minus iat as 3600 seconds, which is the expiresIn value the restore
        // test expects.
        const QString token = makeJwt(R"({"userId":5,"iat":1700000000,"exp":1700003600})");
        server.on("POST", "/api/auth/login", [token](const RecordedRequest &) {
            return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1"})").arg(token).toUtf8());
        });
        server.on("GET", "/api/auth/me", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"id":5,"username":"carol"})");
        });
        // await blocks until the login chain has finished; the /me reply supplies the user name
        // that a restored session must report.
        await(session.login(QStringLiteral("carol"), TestSecrets::password));
        return token;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    void storesAndReloadsTheSession()
    {
        KeychainStore probe(service);
        // A throwaway write shows whether Secret Service answers. A nonzero
        // MIRELUNE_REQUIRE_KEYRING turns the skip into a failure.
        const bool reachable = await(probe.write(QStringLiteral("probe"), QStringLiteral("1")));
        if (!reachable) {
            if (qEnvironmentVariableIntValue("MIRELUNE_REQUIRE_KEYRING"))
                QFAIL("no Secret Service on the session bus");
            QSKIP("no Secret Service on the session bus");
        }
        await(probe.remove(QStringLiteral("probe")));

        QTemporaryDir dir;
        SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
        // The first session is destroyed straight after signing in, so only what it wrote to the
        // two stores is left.
        const QString token = signIn(*sessionOver(preferences));

        // A new process state reading the same stores.
        const auto restored = sessionOver(preferences);
        await(restored->initialize());
        QVERIFY(restored->isLoggedIn());
        QCOMPARE(restored->currentUser()->username, QStringLiteral("carol"));
        QCOMPARE(restored->token()->accessToken, token);
        QCOMPARE(restored->token()->expiresIn, 3600);

        QFile file(dir.filePath(QStringLiteral("settings.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The token must live only in the keychain, never in the settings file.
        QVERIFY(!file.readAll().contains(token.toLatin1()));

        await(restored->logout());
        KeychainStore check(service);
        const auto after = await(check.read(QStringLiteral("token")));
        QVERIFY(after.available);
        // After logout the store is still reachable, but it no longer holds a token.
        QVERIFY(!after.value);
    }

    void withoutCredentialStoreTheTokenNeverReachesDisk()
    {
        // Run with a session bus address that leads nowhere.
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        // The directory is created under home, so the later scan of home also covers this settings
        // file.
        QTemporaryDir dir(home + QStringLiteral("/mirelune-keyring-test-XXXXXX"));
        SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
        const auto session = sessionOver(preferences);
        const QString token = signIn(*session);
        QVERIFY(session->isLoggedIn()); // usable for this run
        // The store is written after the sign-in has finished.
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("无法访问系统凭据存储，登录令牌只保留在本次运行的内存中")));

        const QByteArray secret = token.toLatin1();
        // Hidden files are included and symlinks are not followed; files of 50 MiB or more are
        // skipped to keep the scan bounded.
        QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.size() < 50 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.readAll().contains(secret), qPrintable(f.fileName()));
        }

        const auto restored = sessionOver(preferences);
        await(restored->initialize());
        // A new session over the same preferences finds no token, because nothing was persisted.
        QVERIFY(!restored->isLoggedIn()); // nothing survives the run
    }
};

QTEST_GUILESS_MAIN(KeyringTest)
#include "tst_keyring.moc"
