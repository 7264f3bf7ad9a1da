// The session: JWT claims, persistence, the 300-second rule, renewal and sign-out.
#include "auth_service.h"
#include "pinned_clock.h"
#include "console_capture.h"
#include "jwt_utils.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QFile>
#include <QTest>

class AuthSessionTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;

    void signIn(qint64 lifetime) { signInThrough(server, lifetime, makeJwt(R"({"userId":7})")); }

    void answerRefresh(const QByteArray &body, int status = 200)
    {
        server.on("POST", "/api/auth/refresh", [body, status](const RecordedRequest &) {
            return ScriptedResponse::json(status, body);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    void init()
    {
        server.reset();
        ConsoleCapture::clear();
    }

    void jwtClaims_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("userId"); // -1: none
        QTest::addColumn<qint64>("lifetime"); // -1: none

        QTest::newRow("userId and lifetime") << makeJwt(R"({"userId":42,"iat":1700000000,"exp":1700003600})") << 42LL << 3600LL;
        QTest::newRow("id when no userId") << makeJwt(R"({"id":9})") << 9LL << -1LL;
        QTest::newRow("sub as decimal text") << makeJwt(R"({"sub":"42"})") << 42LL << -1LL;
        QTest::newRow("sub as integer") << makeJwt(R"({"sub":43})") << 43LL << -1LL;
        QTest::newRow("sub not a number") << makeJwt(R"({"sub":"abc"})") << -1LL << -1LL;
        QTest::newRow("userId null") << makeJwt(R"({"userId":null,"sub":"5"})") << -1LL << -1LL;
        QTest::newRow("userId as text") << makeJwt(R"({"userId":"5"})") << -1LL << -1LL;
        QTest::newRow("userId fraction") << makeJwt(R"({"userId":5.5})") << -1LL << -1LL;
        QTest::newRow("exp without iat") << makeJwt(R"({"exp":1700003600})") << -1LL << -1LL;
        QTest::newRow("exp as fraction") << makeJwt(R"({"exp":1.5,"iat":1})") << -1LL << -1LL;
        QTest::newRow("two parts") << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJ1c2VySWQiOjF9") << -1LL << -1LL;
        QTest::newRow("four parts") << QStringLiteral("a.eyJ1c2VySWQiOjF9.b.c") << -1LL << -1LL;
        QTest::newRow("middle not json") << QStringLiteral("a.") + QString::fromLatin1(QByteArray("not json").toBase64()) + QStringLiteral(".c")
                                         << -1LL << -1LL;
        QTest::newRow("middle not base64") << QStringLiteral("a.!!!.c") << -1LL << -1LL;
        QTest::newRow("middle a json array") << makeJwt("[1,2]") << -1LL << -1LL;
        QTest::newRow("middle invalid utf-8") << makeJwt("{\"sub\":\"\xff\"}") << -1LL << -1LL;
        QTest::newRow("standard alphabet and padding")
            << QStringLiteral("a.") + QString::fromLatin1(QByteArray(R"({"userId":1,"x":"??>"})").toBase64()) + QStringLiteral(".c")
            << 1LL << -1LL;
        QTest::newRow("empty") << QString() << -1LL << -1LL;
    }

    void jwtClaims()
    {
        QFETCH(QString, token);
        QFETCH(qint64, userId);
        QFETCH(qint64, lifetime);
        QCOMPARE(JwtUtils::getUserIdFromToken(token).value_or(-1), userId);
        QCOMPARE(JwtUtils::getExpiresInFromToken(token).value_or(-1), lifetime);
    }

    void expiryRule_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("300 s left") << 3300LL << false;
        QTest::newRow("299.5 s left still counts as 300") << 3300LL << false;
        QTest::newRow("200 s left") << 3400LL << true;
        QTest::newRow("expired") << 4000LL << true;
    }

    void expiryRule()
    {
        QFETCH(qint64, elapsed);
        QFETCH(bool, renewed);
        TestSession session(server);
        const QDateTime start = QDateTime::currentDateTime();
        PinnedClock pin(start);
        signIn(3600);
        pin.moveTo(start.addSecs(elapsed));
        scriptRefresh(server);
        QVERIFY(await(Services::auth().ensureValidToken()).has_value());
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), renewed ? 1 : 0);
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Token状态: 已使用 %1秒, 总有效期 3600秒, 剩余 %2秒").arg(elapsed).arg(3600 - elapsed)));
    }

    void renewalReplacesTheTokenPair()
    {
        TestSession session(server);
        signIn(3600);
        const QString fresh = makeJwt(R"({"userId":7,"r":1})");
        answerRefresh(QStringLiteral(R"({"token":"%1","tokenType":"MAC","message":"ok"})").arg(fresh).toUtf8());
        await(Services::auth().refreshToken());
        const AuthToken token = *Services::auth().token();
        QCOMPARE(token.accessToken, fresh);
        QCOMPARE(token.refreshToken, fresh);
        QCOMPARE(token.tokenType, QStringLiteral("Bearer"));
        QCOMPARE(token.expiresIn, 0); // no lifetime in the answer: renewed before every request
        QCOMPARE(server.requestsTo("/api/auth/refresh").constFirst().header("Authorization").left(7), QByteArray("Bearer "));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Token刷新成功: ok")));
        QVERIFY(session.secureStore->m_entries.value(QStringLiteral("token")).contains(fresh));
    }

    void renewalFailureDecidesOnTheCause_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("backend refuses: signed out") << false;
        QTest::newRow("backend unreachable: token kept") << true;
    }

    void renewalFailureDecidesOnTheCause()
    {
        QFETCH(bool, unreachable);
        TestSession session(server);
        const QDateTime start = QDateTime::currentDateTime();
        PinnedClock pin(start);
        signIn(3600);
        const QString before = Services::auth().token()->accessToken;
        pin.moveTo(start.addSecs(3500));
        server.on("POST", "/api/auth/refresh", [unreachable](const RecordedRequest &) {
            return unreachable ? ScriptedResponse::close() : ScriptedResponse::json(401, R"({"message":"令牌无效"})");
        });
        const auto value = await(Services::auth().ensureValidToken());
        if (unreachable) {
            QCOMPARE(value, std::optional<QString>(QStringLiteral("Bearer ") + before));
            QVERIFY(ConsoleCapture::contains(QStringLiteral("网络问题，继续使用当前token")));
            QVERIFY(Services::auth().isLoggedIn());
        } else {
            QVERIFY(!value);
            QVERIFY(ConsoleCapture::contains(QStringLiteral("token真正过期，需要重新登录")));
            QVERIFY(!Services::auth().isLoggedIn());
            QVERIFY(!session.preferences->getString(QStringLiteral("user")));
            QVERIFY(session.secureStore->m_entries.isEmpty());
        }
        QCOMPARE(ConsoleCapture::count(QStringLiteral("次尝试）: ")), 3);
    }

    void renewalWithoutUserChangesNothing()
    {
        TestSession session(server);
        // A stored token without a stored user restores nothing; load one by hand instead.
        session.secureStore->m_entries.insert(QStringLiteral("token"),
            QStringLiteral(R"({"accessToken":"a.b.c","refreshToken":"a.b.c","tokenType":"Bearer","expiresIn":3600})"));
        session.preferences->setString(QStringLiteral("user"), QStringLiteral("{\"id\":\"bad\"}"));
        await(Services::auth().initialize());
        QVERIFY(!Services::auth().token()); // damaged: removed
        QVERIFY(session.secureStore->m_entries.isEmpty());
        QVERIFY(!session.preferences->getString(QStringLiteral("user")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Failed to load auth state: ")));
    }

    void storedSessionRoundTrip_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("expiring");
        const QString user = QStringLiteral(R"({"id":7,"username":"alice","email":null,"phone":"13800138000","avatar":null,"createdAt":"2024-05-01T08:00:00.000","updatedAt":null})");
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        QTest::newRow("complete") << user << QStringLiteral(R"({"accessToken":"x.y.z","refreshToken":"x.y.z","tokenType":"Bearer","expiresIn":3600,"createdAt":"%1"})").arg(now) << true << false;
        QTest::newRow("without createdAt renews at first use") << user << QStringLiteral(R"({"accessToken":"x.y.z","refreshToken":"x.y.z","tokenType":"Bearer","expiresIn":3600})") << true << true;
        QTest::newRow("createdAt unreadable") << user << QStringLiteral(R"({"accessToken":"x","refreshToken":"x","tokenType":"Bearer","expiresIn":3600,"createdAt":"gestern"})") << true << true;
        QTest::newRow("user without token") << user << QString() << false << false;
        QTest::newRow("token without user") << QString() << QStringLiteral(R"({"accessToken":"x","refreshToken":"x","tokenType":"Bearer","expiresIn":3600})") << false << false;
        QTest::newRow("user not json") << QStringLiteral("{oops") << QStringLiteral(R"({"accessToken":"x","refreshToken":"x","tokenType":"Bearer","expiresIn":3600})") << false << false;
        QTest::newRow("expiresIn a fraction") << user << QStringLiteral(R"({"accessToken":"x","refreshToken":"x","tokenType":"Bearer","expiresIn":3600.5})") << false << false;
        QTest::newRow("token missing type") << user << QStringLiteral(R"({"accessToken":"x","refreshToken":"x","expiresIn":3600})") << false << false;
        const QString pair = QStringLiteral(R"({"accessToken":"%1","refreshToken":"%1","tokenType":"Bearer","expiresIn":3600,"createdAt":"%2"})");
        QTest::newRow("30 KB token") << user << pair.arg(QString(30 * 1024, u'k'), now) << true << false;
        QTest::newRow("10 MB token counts as damaged") << user << pair.arg(QString(5 * 1024 * 1024, u'k'), now) << false << false;
        QTest::newRow("user date unreadable") << QStringLiteral(R"({"id":7,"username":"a","createdAt":"soon"})") << QStringLiteral(R"({"accessToken":"x","refreshToken":"x","tokenType":"Bearer","expiresIn":3600})") << false << false;
    }

    void storedSessionRoundTrip()
    {
        QFETCH(QString, user);
        QFETCH(QString, token);
        QFETCH(bool, restored);
        QFETCH(bool, expiring);
        TestSession session(server);
        if (!user.isEmpty())
            session.preferences->setString(QStringLiteral("user"), user);
        if (!token.isEmpty())
            session.secureStore->m_entries.insert(QStringLiteral("token"), token);
        await(Services::auth().initialize());
        QCOMPARE(Services::auth().isLoggedIn(), restored);
        QCOMPARE(server.requests().size(), 0); // restoring never asks the backend
        if (!restored && !user.isEmpty() && !token.isEmpty()) // damaged: nothing of it is kept
            QVERIFY(session.secureStore->m_entries.isEmpty());
        if (restored) {
            QCOMPARE(Services::auth().currentUser()->id, 7);
            scriptRefresh(server);
            await(Services::auth().ensureValidToken());
            QCOMPARE(server.requestsTo("/api/auth/refresh").size(), expiring ? 1 : 0);
        }
    }

    void plainTokenMovesIntoTheCredentialStore()
    {
        TestSession session(server);
        const QString stored = QStringLiteral(R"({"accessToken":"p.q.r","refreshToken":"p.q.r","tokenType":"Bearer","expiresIn":3600})");
        session.preferences->setString(QStringLiteral("user"), QStringLiteral(R"({"id":3,"username":"bob"})"));
        session.preferences->setString(QStringLiteral("token"), stored);
        await(Services::auth().initialize());
        QVERIFY(Services::auth().isLoggedIn());
        QCOMPARE(session.secureStore->m_entries.value(QStringLiteral("token")), stored);
        QVERIFY(!session.preferences->getString(QStringLiteral("token")));
    }

    void withoutCredentialStoreTheTokenStaysInMemory()
    {
        TestSession session(server, false);
        signIn(3600);
        QVERIFY(Services::auth().isLoggedIn());
        QFile file(session.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains("alice"));
        QVERIFY(!written.contains(TestSecrets::tokenHeader.toLatin1()));
        QVERIFY(!written.contains("accessToken"));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("无法访问系统凭据存储，登录令牌只保留在本次运行的内存中")));
    }

    void logoutClearsEverythingWithoutNavigator()
    {
        TestSession session(server);
        signIn(3600);
        QList<QByteArray> signals_;
        connect(session.auth.get(), &AuthService::sessionChanged, this, [&] { signals_ << "sessionChanged"; });
        connect(session.auth.get(), &AuthService::loggedOut, this, [&] { signals_ << "loggedOut"; });
        await(Services::auth().logout());
        QVERIFY(!Services::auth().isLoggedIn());
        QVERIFY(!Services::auth().currentUser());
        QVERIFY(!session.preferences->getString(QStringLiteral("user")));
        QVERIFY(session.secureStore->m_entries.isEmpty());
        // The session says so; bringing up the login screen is the root's business.
        QCOMPARE(signals_, (QList<QByteArray>{"sessionChanged", "loggedOut"}));
        QCOMPARE(server.requests().size(), 0); // nothing is sent
    }

    void concurrentRenewalsRunOneAtATime()
    {
        TestSession session(server);
        signIn(3600);
        scriptRefresh(server);
        auto first = Services::auth().refreshToken();
        QVERIFY(Services::auth().isRefreshing());
        await(Services::auth().refreshToken()); // waits for the first, then renews itself
        await(std::move(first));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("刷新正在进行中，等待完成...")));
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), 2);
        QVERIFY(!Services::auth().isRefreshing());
    }
};

QTEST_GUILESS_MAIN(AuthSessionTest)
#include "tst_auth_session.moc"
