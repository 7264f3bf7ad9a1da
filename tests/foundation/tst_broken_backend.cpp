// The client against a backend or content site that answers badly (a broken proxy, a captive
// portal, someone on the path): every request ends, with a clear failure, in bounded time and
// memory, and the console neither floods nor shows a token.
#include "api_service.h"
#include "auth_service.h"
#include "console.h"
#include "console_capture.h"
#include "failure.h"
#include "http_client.h"
#include "scripted_server.h"
#include "terms_dialog_state.h"
#include "test_session.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QTest>
#include <limits>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ScriptedResponse)

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// Far above any limit, far below the gigabytes an unbounded body took.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kMaxGrowth = 256 * kMiB; // freed memory waits in the sanitizer's quarantine
#else
constexpr qint64 kMaxGrowth = 64 * kMiB;
#endif
// The injected time limit is 300 ms; everything else is quicker on an idle machine. The bound only
// tells "stopped" from "kept reading": the peer streams from this same thread, which a loaded
// machine starves.
constexpr qint64 kMaxMillis = 20000;
// Everything a row may print, in characters: a few bodies of 1,000 and the usual lines.
constexpr qint64 kMaxConsoleChars = 64 * 1024;

// "/proc/self/status" field in bytes.
qint64 statusBytes(const QByteArray &field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Starts a fresh peak for VmHWM (Linux: "5" to clear_refs).
void resetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// An article answer whose "info" holds arrays nested so the whole document is `depth` deep.
QByteArray articleNested(int depth)
{
    return R"({"code":0,"data":{"info":{"x":)" + nested(depth - 3) + "}}}";
}

QString loginAnswer(const QString &token)
{
    return QStringLiteral(R"({"token":"%1"})").arg(token);
}

const QByteArray kUser = R"({"id":7,"username":"alice","email":"a@example.com","phone":"13800138000"})";
const QString kRenewed = makeJwt(R"({"userId":7,"renewed":true})");

// A 500 page of 560 KB: a style sheet, a heading and a long run of words.
QByteArray errorPage()
{
    QByteArray page = "<!DOCTYPE html><html><head><style>body { font: 14px serif; }</style>"
                      "<script>var x = '<b>';</script></head><body><h1>Internal Server Error</h1><p>";
    while (page.size() < 560 * 1024)
        page += "错误详情 ";
    return page + "</p></body></html>";
}

// Requests give up after 300 ms, so the hanging peers take no longer.
TransportLimits quickLimits()
{
    TransportLimits limits;
    limits.request = 300ms;
    return limits;
}

} // namespace

class BrokenBackendTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    InstalledTransport transport{quickLimits()};

    // The printable failure of one call to the endpoint; empty when it succeeds. The calendar
    // never raises: its failure is the one its console line names.
    QString call(const QString &endpoint)
    {
        if (endpoint == QLatin1String("login"))
            return failureOf(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        if (endpoint == QLatin1String("events"))
            return failureOf(ApiService::getActiveEventsWithPagination(0));
        if (endpoint == QLatin1String("event"))
            return failureOf(ApiService::getEventById(1));
        if (endpoint == QLatin1String("article"))
            return failureOf(ApiService::getArticleInfo(1));
        if (endpoint == QLatin1String("terms"))
            return failureOf(TermsDialogState::fetchTermsContent(TermsDialogState::addressFor(QStringLiteral("用户协议"))));
        if (endpoint == QLatin1String("calendar")) {
            const QList<Event> events = await(ApiService::getCalendarEvents(2026, 1, 1, false));
            const QString label = QStringLiteral("Error getting calendar events: ");
            for (const QString &line : ConsoleCapture::lines()) {
                if (line.startsWith(label))
                    return line.mid(label.size());
            }
            return events.isEmpty() ? QString() : QStringLiteral("events");
        }
        return QStringLiteral("unknown endpoint");
    }

    static QByteArray pathOf(const QString &endpoint)
    {
        if (endpoint == QLatin1String("login"))
            return "/api/auth/login";
        if (endpoint == QLatin1String("events"))
            return "/api/event/getActive/page";
        if (endpoint == QLatin1String("event"))
            return "/api/event/get/1";
        if (endpoint == QLatin1String("article"))
            return "/api/index/articleInfo/";
        if (endpoint == QLatin1String("terms"))
            return "/api/index";
        return "/api/event/calendar/events";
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

    void badAnswers_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("expected"); // printable failure; empty for success
        QTest::addColumn<qint64>("lifetime");  // of the session's token after a sign-in; -1 unchecked

        using R = ScriptedResponse;
        const qint64 big = 50 * kMiB;
        const QString tooLarge = QStringLiteral("Exception: 服务器返回的数据过大");
        const QString timeout = QStringLiteral("Exception: 连接服务器超时");
        const QString badFormat = QStringLiteral("Exception: 服务器返回的数据格式错误");
        const QString events = QStringLiteral("Exception: 获取事件列表失败: ");
        const QString login = QStringLiteral("Exception: 登录失败: ");
        const QString article = QStringLiteral("Exception: 获取教程详情失败: ");
        const QString terms = QStringLiteral("Exception: 网络请求失败: ");

        // Nesting: 64 levels is every answer's room, one more is refused before it is built.
        QTest::newRow("article nested 64") << "article" << R::json(200, articleNested(64)) << QString() << -1LL;
        QTest::newRow("article nested 65") << "article" << R::json(200, articleNested(65))
                                           << article + "Exception: 内容站点返回的数据格式错误" << -1LL;
        QTest::newRow("events nested 100000") << "events" << R::json(200, nested(100000)) << events + badFormat << -1LL;
        QTest::newRow("event nested 100000") << "event" << R::json(200, nested(100000))
                                             << "Exception: 获取事件详情失败: " + badFormat << -1LL;
        QTest::newRow("login nested 30000") << "login" << R::json(200, nested(30000)) << login + badFormat << -1LL;
        QTest::newRow("login nested 100000") << "login" << R::json(200, nested(100000)) << login + tooLarge << -1LL;

        // Bodies past the endpoint's size: announced, unannounced, endless.
        QTest::newRow("events 50 MB announced") << "events" << R::stream(big) << events + tooLarge << -1LL;
        QTest::newRow("events 50 MB unannounced") << "events" << R::stream(big, "[", false) << events + tooLarge << -1LL;
        QTest::newRow("events endless") << "events" << R::endless() << events + tooLarge << -1LL;
        QTest::newRow("login 50 MB announced") << "login" << R::stream(big, "{") << login + tooLarge << -1LL;
        QTest::newRow("login endless") << "login" << R::endless("{") << login + tooLarge << -1LL;
        QTest::newRow("article 50 MB announced") << "article" << R::stream(big, "{") << article + tooLarge << -1LL;
        QTest::newRow("article endless") << "article" << R::endless("{") << article + tooLarge << -1LL;
        QTest::newRow("terms endless") << "terms" << R::endless("{") << terms + tooLarge << -1LL;

        // Answers that stop: after the headers, or never begun.
        QTest::newRow("events stalled body") << "events" << R::stallAfterHeaders(1000, "[") << events + timeout << -1LL;
        QTest::newRow("events never answered") << "events" << R::hang() << events + timeout << -1LL;
        QTest::newRow("calendar stalled body") << "calendar" << R::stallAfterHeaders(1000, "[") << timeout << -1LL;
        QTest::newRow("article stalled body") << "article" << R::stallAfterHeaders(1000, "{") << article + timeout << -1LL;
        QTest::newRow("terms stalled body") << "terms" << R::stallAfterHeaders(1000, "{") << terms + timeout << -1LL;
        QTest::newRow("login stalled body") << "login" << R::stallAfterHeaders(1000, "{")
                                            << login + "Exception: 网络连接超时，请检查服务器是否运行" << -1LL;

        // Far more items than the 10 asked for.
        QByteArray items = "{\"content\":[{}";
        for (int i = 1; i < 100000; ++i)
            items += ",{}";
        QTest::newRow("events 100000 items") << "events" << R::json(200, items + "]}")
                                             << events + badFormat + ": 条目数量 100000 远超请求的数量" << -1LL;

        // An error page: its words, cut, after the usual prefix.
        QString words = QStringLiteral("Internal Server Error ");
        for (int i = 0; i < 35; ++i)
            words += QStringLiteral("错误详情 ");
        R page{500, errorPage(), "text/html; charset=utf-8"};
        QTest::newRow("events 560 KB error page") << "events" << page
                                                  << events + "Exception: 请求失败: " + words + QStringLiteral("错误详…") << -1LL;

        // Tokens: a long one is masked in the console; lifetimes at the 64-bit ends are clamped to
        // 0 (renewed at once, and the renewal kept) or 30 days, or unreadable (one day).
        const QString longToken = makeJwt(R"({"userId":7,"pad":")" + QByteArray(30 * 1024, 'q') + R"("})");
        QTest::newRow("login 30 KB token") << "login" << R::json(200, loginAnswer(longToken).toUtf8()) << QString() << 86400LL;
        QTest::newRow("login exp at max")
            << "login" << R::json(200, loginAnswer(makeJwt(R"({"userId":7,"iat":0,"exp":9223372036854775807})")).toUtf8())
            << QString() << 30LL * 24 * 3600;
        QTest::newRow("login iat at max")
            << "login" << R::json(200, loginAnswer(makeJwt(R"({"userId":7,"iat":9223372036854775807,"exp":0})")).toUtf8())
            << QString() << 3600LL;
        QTest::newRow("login iat at min, exp at max")
            << "login"
            << R::json(200, loginAnswer(makeJwt(R"({"userId":7,"iat":-9223372036854775808,"exp":9223372036854775807})")).toUtf8())
            << QString() << 86400LL;
        QTest::newRow("login exp past 64 bits")
            << "login" << R::json(200, loginAnswer(makeJwt(R"({"userId":7,"iat":0,"exp":18446744073709551615})")).toUtf8())
            << QString() << 86400LL;
    }

    void badAnswers()
    {
        QFETCH(QString, endpoint);
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, expected);
        QFETCH(qint64, lifetime);

        AuthService::Timings timings = quickTimings();
        timings.accountLimit = 300ms;
        TestSession session(server, true, timings);
        if (endpoint != QLatin1String("login"))
            signInThrough(server);
        server.on("GET", "/api/auth/me", [](const RecordedRequest &) { return ScriptedResponse::json(200, kUser); });
        scriptRefresh(server, kRenewed, 3600);
        const QByteArray method = endpoint == QLatin1String("login") ? "POST" : "GET";
        server.on(method, pathOf(endpoint), [answer](const RecordedRequest &) { return answer; });
        ConsoleCapture::clear();

        const qint64 before = statusBytes("VmRSS");
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const QString got = call(endpoint);
        const qint64 millis = timer.elapsed();
        const qint64 growth = statusBytes("VmHWM") - before;

        QCOMPARE(got, expected);
        QVERIFY2(millis < kMaxMillis, qPrintable(QStringLiteral("%1 ms").arg(millis)));
        QVERIFY2(growth < kMaxGrowth, qPrintable(QStringLiteral("%1 MiB more").arg(growth / kMiB)));

        qint64 printed = 0;
        for (const QString &line : ConsoleCapture::lines())
            printed += line.size();
        QVERIFY2(printed < kMaxConsoleChars, qPrintable(QStringLiteral("%1 characters printed").arg(printed)));
        const QByteArray payload = answer.body.mid(answer.body.indexOf('.') + 1, 64);
        if (endpoint == QLatin1String("login") && answer.body.contains("token"))
            QVERIFY(!ConsoleCapture::contains(QString::fromLatin1(payload)));

        if (lifetime >= 0) {
            QVERIFY(Services::auth().token().has_value());
            QCOMPARE(Services::auth().token()->expiresIn, lifetime);
        }
    }

    void longFailureTexts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("prefix"); // of the shown failure

        using R = ScriptedResponse;
        // 20,800 characters in lines, behind a right-to-left override.
        const QString lines = QStringLiteral("\u202E") + QStringLiteral("用户名或密码错误\n").repeated(2311) + QStringLiteral("错误");
        const QByteArray message = QJsonDocument(QJsonObject{{QStringLiteral("message"), lines}}).toJson(QJsonDocument::Compact);
        const QByteArray huge = QJsonDocument(QJsonObject{{QStringLiteral("code"), 1}, {QStringLiteral("msg"), QString(1'300'000, u'错')}})
                                    .toJson(QJsonDocument::Compact);
        QTest::newRow("sign-in 401") << "login" << QByteArray("/api/auth/login") << R::json(401, message) << QStringLiteral("登录失败: ");
        QTest::newRow("SMS code") << "sms" << QByteArray("/api/auth/send-sms") << R::json(400, message) << QString();
        QTest::newRow("password reset") << "reset" << QByteArray("/api/auth/reset-password") << R::json(400, message) << QString();
        QTest::newRow("renewal") << "refresh" << QByteArray("/api/auth/refresh") << R::json(400, message) << QStringLiteral("Token刷新失败: ");
        QTest::newRow("event list") << "events" << QByteArray("/api/event/getActive/page") << R::json(500, message)
                                    << QStringLiteral("获取事件列表失败: ");
        QTest::newRow("content site msg of 1.3 M characters") << "article" << QByteArray("/api/index/articleInfo/") << R::json(200, huge)
                                                               << QStringLiteral("获取教程详情失败: ");
    }

    // A peer's long message reaches the screen as one short line, and the console in lines of
    // bounded length.
    void longFailureTexts()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, path);
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, prefix);

        TestSession session(server);
        if (operation != QLatin1String("login"))
            signInThrough(server);
        server.on(operation == QLatin1String("article") || operation == QLatin1String("events") ? "GET" : "POST", path,
                  [answer](const RecordedRequest &) { return answer; });
        ConsoleCapture::clear();

        QString got;
        if (operation == QLatin1String("login"))
            got = failureOf(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        else if (operation == QLatin1String("sms"))
            got = failureOf(Services::auth().sendSmsCode(QStringLiteral("13800138000")));
        else if (operation == QLatin1String("reset"))
            got = failureOf(Services::auth().resetPassword(QStringLiteral("13800138000"), QStringLiteral("123456"), QStringLiteral("abcd1234")));
        else if (operation == QLatin1String("refresh"))
            got = failureOf(Services::auth().refreshToken());
        else if (operation == QLatin1String("events"))
            got = failureOf(ApiService::getActiveEventsWithPagination(0));
        else
            got = failureOf(ApiService::getArticleInfo(1));

        const QString shown = withoutExceptionPrefix(got);
        QVERIFY2(shown.startsWith(prefix), qPrintable(shown.left(100)));
        QVERIFY2(shown.size() <= prefix.size() + kShownChars + 3, qPrintable(QStringLiteral("%1 characters").arg(shown.size())));
        QVERIFY(shown.size() > prefix.size() + kShownChars / 2);
        for (const QChar c : shown) {
            QVERIFY2(c.unicode() >= 0x20 && c != QChar(0x202E), qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
        }
        for (const QString &line : ConsoleCapture::lines())
            QVERIFY2(line.size() <= kConsoleLineChars + 20, qPrintable(QStringLiteral("a console line of %1 characters").arg(line.size())));
    }

    // A sign-in whose token is renewed while it asks who the user is ends with the renewed token,
    // in memory and in the credential store.
    void renewalDuringSignInIsKept()
    {
        TestSession session(server);
        const QString first = makeJwt(R"({"userId":7,"first":true})");
        server.on("POST", "/api/auth/login", [first](const RecordedRequest &) {
            return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1","expiresIn":60})").arg(first).toUtf8());
        });
        server.on("GET", "/api/auth/me", [](const RecordedRequest &) { return ScriptedResponse::json(200, kUser); });
        scriptRefresh(server, kRenewed, 3600);

        const LoginResponse response = await(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), 1);
        QCOMPARE(server.requestsTo("/api/auth/me").constFirst().header("Authorization"), ("Bearer " + kRenewed).toUtf8());
        QCOMPARE(response.token.accessToken, kRenewed);
        QCOMPARE(Services::auth().token()->accessToken, kRenewed);
        QVERIFY(session.secureStore->m_entries.value(QStringLiteral("token")).contains(kRenewed));
        QVERIFY(!session.secureStore->m_entries.value(QStringLiteral("token")).contains(first));
    }
};

QTEST_GUILESS_MAIN(BrokenBackendTest)
#include "tst_broken_backend.moc"
