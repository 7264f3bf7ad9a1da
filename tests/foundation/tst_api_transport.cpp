// The shared transport over real sockets: status mapping, charsets, the 401 refresh-and-retry.
#include "api_service.h"
#include "pinned_clock.h"
#include "console_capture.h"
#include "failure.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QTest>

using Mode = ScriptedResponse::Mode;

// Every slot runs against the single ScriptedServer member. init() resets it before each slot, so
// scripted handlers and recorded requests never carry over from one test to the next.
class TransportTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;

    // Forwards to the shared signInThrough helper with this server. The default lifetime of 3600 s
    // is the base for the clock arithmetic in expiringTokenIsRenewedBeforeTheFirstSend.
    QString signIn(qint64 lifetime = 3600) { return signInThrough(server, lifetime); }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run. The per-slot clear() in init() keeps contains() and
        // count() limited to the lines one slot prints.
        ConsoleCapture::install();
    }

    void init()
    {
        // Clearing the recorded requests here is what lets the size() checks below count only the
        // current slot's traffic.
        server.reset();
        ConsoleCapture::clear();
    }

    // The rows define the mapping. Only 200 is success, so 201 and 204 fail. A string or numeric
    // "message" becomes the failure text. A 403 uses a fixed text whatever its body says. Other
    // failures fall back to "请求失败: " plus the body text, or the status code when the body is empty
    // or is an object without a usable message.
    void statusTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // JSON text on success, printable form on failure

        QTest::newRow("200 array") << 200 << QByteArray("application/json") << QByteArray("[]") << "[]";
        QTest::newRow("200 object") << 200 << QByteArray("application/json") << QByteArray("{}") << "{}";
        QTest::newRow("200 empty body") << 200 << QByteArray("application/json") << QByteArray()
                                        << "Exception: 服务器返回的数据格式错误";
        QTest::newRow("200 not json") << 200 << QByteArray("text/html") << QByteArray("<html>")
                                      << "Exception: 服务器返回的数据格式错误";
        QTest::newRow("500 with message") << 500 << QByteArray("application/json")
                                          << QByteArray(R"({"message":"服务器内部错误"})") << "Exception: 服务器内部错误";
        // The expected text is "Bad Gateway" alone, so the HTML tags around it are dropped before
        // the body is shown.
        QTest::newRow("500 html page") << 500 << QByteArray("text/html") << QByteArray("<h1>Bad Gateway</h1>")
                                       << "Exception: 请求失败: Bad Gateway";
        QTest::newRow("502 empty") << 502 << QByteArray("text/plain") << QByteArray() << "Exception: 请求失败: 502";
        QTest::newRow("400 object without message") << 400 << QByteArray("application/json")
                                                    << QByteArray(R"({"error":"x"})") << "Exception: 请求失败: 400";
        QTest::newRow("400 null message") << 400 << QByteArray("application/json")
                                          << QByteArray(R"({"message":null})") << "Exception: 请求失败: 400";
        QTest::newRow("400 numeric message") << 400 << QByteArray("application/json")
                                             << QByteArray(R"({"message":42})") << "Exception: 42";
        QTest::newRow("400 array body") << 400 << QByteArray("application/json") << QByteArray("[1,2]")
                                        << "Exception: 请求失败: [1,2]";
        QTest::newRow("403 not read") << 403 << QByteArray("application/json")
                                      << QByteArray(R"({"message":"别的"})") << "Exception: 没有权限执行此操作";
        QTest::newRow("201 is not success") << 201 << QByteArray("application/json")
                                            << QByteArray(R"({"message":"已创建"})") << "Exception: 已创建";
        QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray() << "Exception: 请求失败: 204";
        // With no charset given, a text/plain body is read as Latin-1, so the single byte 0xE9
        // shows as é.
        QTest::newRow("latin1 without charset") << 500 << QByteArray("text/plain") << QByteArray("caf\xe9")
                                                << "Exception: 请求失败: café";
        // A JSON body with no charset is decoded as UTF-8, unlike the Latin-1 row above.
        QTest::newRow("json without charset is utf-8") << 500 << QByteArray("application/json")
                                                       << QByteArray(R"({"message":"出错了"})") << "Exception: 出错了";
        // The literal has 16 UTF-16 code units. At 2 bytes each that makes 32 bytes, which leaves
        // out the literal's terminating NUL, so the body is exactly the encoded JSON.
        QTest::newRow("explicit utf-16 charset")
            << 500 << QByteArray("application/json; charset=utf-16le")
            << QByteArray(reinterpret_cast<const char *>(u"{\"message\":\"编码\"}"), 32) << "Exception: 编码";
        // The bytes 0xFF and 0xFE are never valid in UTF-8, so each one decodes to a single
        // U+FFFD.
        QTest::newRow("invalid utf-8 does not crash") << 500 << QByteArray("application/json")
                                                      << QByteArray("{\"message\":\"\xff\xfe\"}")
                                                      << "Exception: \uFFFD\uFFFD";
    }

    void statusTable()
    {
        // Each row scripts one answer and one request. What comes back, whether the JSON text or
        // the caught failure's printable form, is compared with the row's expected column.
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        TestSession session(server);
        ScriptedResponse response{status, body, contentType};
        server.enqueue(response);
        QString got;
        try {
            // await blocks until the request settles. A Failure thrown from it is caught below, so
            // success and failure both end in the same QCOMPARE.
            got = jsonText(await(ApiService::request("GET", ApiService::url(QStringLiteral("/api/test")))));
        } catch (const Failure &f) {
            got = f.printable();
        }
        QCOMPARE(got, expected);
        // Exactly one recorded request means none of these statuses triggers a resend.
        QCOMPARE(server.requests().size(), 1);
    }

    void requestCarriesJsonHeadersAndUtf8Body()
    {
        TestSession session(server);
        // Signing in first stores a token, so the request must carry the Authorization header
        // checked below.
        const QString token = signIn();
        server.enqueue(ScriptedResponse::json(200, "{}"));
        Json body = Json::object();
        body["name"] = "生日";
        body["a"] = 1;
        await(ApiService::request("POST", ApiService::url(QStringLiteral("/api/test")), body));
        const RecordedRequest &sent = server.requests().constLast();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token).toUtf8());
        QCOMPARE(sent.body, QByteArray("{\"name\":\"生日\",\"a\":1}"));
        // The logged headers omit the charset and mask Authorization as ***. The following check
        // confirms the token itself never reaches the console.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("请求头: {Content-Type: application/json, Authorization: ***}")));
        QVERIFY(!ConsoleCapture::contains(token));
    }

    void queryValuesAreEncodedWhole()
    {
        TestSession session(server);
        const QUrl url = ApiService::url(QStringLiteral("/api/event/list"),
                                         {{QStringLiteral("search"), QStringLiteral("妈妈&爸爸=生日 +1")}});
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 server.origin() + QStringLiteral("/api/event/list?search=%E5%A6%88%E5%A6%88%26%E7%88%B8%E7%88%B8%3D%E7%94%9F%E6%97%A5%20%2B1"));
    }

    void unauthorizedRefreshesAndRetriesOnce()
    {
        TestSession session(server);
        signIn();
        const QString fresh = makeJwt(R"({"userId":7,"sub":"7","n":2})");
        int calls = 0;
        // The counter is captured by reference. The first call answers 401, and every later call
        // answers 200 with {"ok":true}.
        server.on("GET", "/api/test", [&calls](const RecordedRequest &) {
            return ++calls == 1 ? ScriptedResponse::json(401, R"({"message":"expired"})")
                                : ScriptedResponse::json(200, R"({"ok":true})");
        });
        scriptRefresh(server, fresh);
        const Json result = await(ApiService::request("GET", ApiService::url(QStringLiteral("/api/test"))));
        QCOMPARE(jsonText(result), QStringLiteral(R"({"ok":true})"));
        const auto sends = server.requestsTo("/api/test");
        QCOMPARE(sends.size(), 2);
        // The retry must carry the renewed token rather than the one from signIn().
        QCOMPARE(sends[1].header("Authorization"), ("Bearer " + fresh).toUtf8());
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), 1);
        QVERIFY(ConsoleCapture::contains(QStringLiteral("响应状态码: 401")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("重试后的响应状态码: 200")));
        // The refresh answer is logged with its token masked, and the next check confirms the
        // fresh token never appears.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Token刷新接口响应内容: {\"token\":\"***\"")));
        QVERIFY(!ConsoleCapture::contains(fresh));
    }

    void unauthorizedTwiceEndsWithExpiredMessage()
    {
        TestSession session(server);
        signIn();
        // Every call answers 401. The expected counts show one refresh and one resend, then the
        // request gives up instead of renewing again.
        server.on("GET", "/api/test", [](const RecordedRequest &) { return ScriptedResponse::json(401, "{}"); });
        scriptRefresh(server);
        QCOMPARE(failureOf(ApiService::request("GET", ApiService::url(QStringLiteral("/api/test")))),
                 QStringLiteral("Exception: Token已过期，请重新登录"));
        QCOMPARE(server.requestsTo("/api/test").size(), 2);
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), 1);
        QVERIFY(ConsoleCapture::contains(QStringLiteral("重试后仍然是401，token刷新失败，需要重新登录")));
        QVERIFY(Services::auth().isLoggedIn()); // the transport never ends the session
    }

    void forbiddenIsNotRetried()
    {
        TestSession session(server);
        signIn();
        // A 403 is final: one send and no refresh.
        server.on("GET", "/api/test", [](const RecordedRequest &) { return ScriptedResponse::json(403, "{}"); });
        QCOMPARE(failureOf(ApiService::request("GET", ApiService::url(QStringLiteral("/api/test")))),
                 QStringLiteral("Exception: 没有权限执行此操作"));
        QCOMPARE(server.requestsTo("/api/test").size(), 1);
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), 0);
    }

    void withoutSessionRefreshTriesThreeTimes()
    {
        // No signIn here, so there is no token. The request goes out once without Authorization,
        // and the renewal that follows its 401 fails three times before the expired message is
        // raised.
        TestSession session(server);
        server.on("GET", "/api/test", [](const RecordedRequest &) { return ScriptedResponse::json(401, "{}"); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failureOf(ApiService::request("GET", ApiService::url(QStringLiteral("/api/test")))),
                 QStringLiteral("Exception: Token已过期，请重新登录"));
        // The two pauses are 20 ms and 40 ms, 60 ms in total. 95 % of 60 ms gives the 57 ms floor.
        QVERIFY(timer.elapsed() >= 57); // pauses of one and two retry pauses (20 ms here; coarse timers may fire 5 % early)
        QCOMPARE(server.requestsTo("/api/test").size(), 1);
        QVERIFY(!server.requestsTo("/api/test")[0].hasHeader("Authorization"));
        // Three attempt lines match the three renewal tries, with the 1-second and 2-second waits
        // between them.
        QCOMPARE(ConsoleCapture::count(QStringLiteral("次尝试）: Exception: 没有可用的token")), 3);
        QVERIFY(ConsoleCapture::contains(QStringLiteral("等待1秒后重试...")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("等待2秒后重试...")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("刷新token失败: Exception: 没有可用的token")));
    }

    void expiringTokenIsRenewedBeforeTheFirstSend()
    {
        TestSession session(server);
        const QDateTime start = QDateTime::currentDateTime();
        // PinnedClock fixes "now" at start, so moveTo below sets the token's age exactly.
        PinnedClock pin(start);
        signIn(3600);
        // At 3401 s of 3600, renewal happens before the first send. So even the first recorded
        // /api/test request carries the fresh token.
        pin.moveTo(start.addSecs(3401)); // 199 s left
        const QString fresh = makeJwt(R"({"userId":7,"fresh":1})");
        scriptRefresh(server, fresh);
        server.enqueue(ScriptedResponse::json(200, "[]"));
        await(ApiService::request("GET", ApiService::url(QStringLiteral("/api/test"))));
        QCOMPARE(server.requestsTo("/api/test").constFirst().header("Authorization"), ("Bearer " + fresh).toUtf8());
    }

    void connectionRefusedReachesTheCaller()
    {
        TestSession session(server);
        QTcpServer closed;
        // Port 0 lets the system pick a free port. Closing the listener right away leaves a port
        // where connections are refused.
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        try {
            HttpRequest request;
            request.method = "GET";
            request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/test").arg(port));
            // HttpClient::send is called directly, so the refused connection surfaces without
            // ApiService's mapping. It is expected as a Network failure with its own message.
            await(HttpClient::send(request));
            // Reached only if send unexpectedly succeeds.
            QFAIL("no failure");
        } catch (const Failure &f) {
            QCOMPARE(f.kind(), Failure::Kind::Network);
            QCOMPARE(f.message(), QStringLiteral("无法连接到服务器"));
        }
    }

    void peerClosingEarlyIsANetworkFailure()
    {
        TestSession session(server);
        // The scripted peer closes the connection instead of answering. The caller must see a
        // Network failure, not a status-based one.
        server.on("GET", "/api/test", [](const RecordedRequest &) { return ScriptedResponse::close(); });
        try {
            await(ApiService::request("GET", ApiService::url(QStringLiteral("/api/test"))));
            QFAIL("no failure");
        } catch (const Failure &f) {
            QCOMPARE(f.kind(), Failure::Kind::Network);
        }
    }
};

// The GUI-less main gives the tests a QCoreApplication, whose event loop the sockets and await
// need.
QTEST_GUILESS_MAIN(TransportTest)
#include "tst_api_transport.moc"
