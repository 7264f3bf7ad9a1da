// The event and calendar operations over real sockets against the scripted peer.
#include "api_service.h"
#include "pinned_clock.h"
#include "console_capture.h"
#include "failure.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QTest>

namespace {

// The single event answered by get, create and update; updateSendsPut checks the category name
// that category 6 maps to.
const QByteArray kEvent = R"({"id":42,"title":"妈妈生日","lunarMonth":8,"lunarDay":15,"category":6})";

// Builds a JSON array of n minimal events with ids 1 to n: n = 3 gives
// [{"id":1},{"id":2},{"id":3}], and n = 0 gives [].
QByteArray events(int n)
{
    QByteArray body = "[";
    for (int i = 0; i < n; ++i)
        body += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i + 1) + "}";
    return body + "]";
}

} // namespace

// Exercises event and calendar calls against the scripted server. pin holds the clock at a fixed
// moment, which the daysUntil check in calendarEvents relies on, and signIn can sign in as any
// user id.
class ApiEventsTest : public QObject
{
    Q_OBJECT
    PinnedClock pin{QDateTime(QDate(2025, 6, 15), QTime(10, 0))};

    ScriptedServer server;
    // Set from makeJwt by signIn, before the login handler reads it.
    QString token;

    // Signs in as a user with the given id; "/api/auth/me" keeps answering that user.
    void signIn(qint64 userId = 7)
    {
        // The login handler captures this and reads token only when it is called, so it answers
        // with the token built here.
        token = makeJwt(QStringLiteral(R"({"userId":%1})").arg(userId).toUtf8());
        const QByteArray me = QStringLiteral(R"({"id":%1,"username":"alice","phone":"13800138000"})").arg(userId).toUtf8();
        server.on("POST", "/api/auth/login", [this](const RecordedRequest &) {
            return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1","expiresIn":3600})").arg(token).toUtf8());
        });
        server.on("GET", "/api/auth/me", [me](const RecordedRequest &) { return ScriptedResponse::json(200, me); });
        await(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        // reset drops the login traffic and routes, so request counts start at zero. /api/auth/me
        // is then registered again, because the list call asks for the current user first, as
        // listRequest checks.
        server.reset();
        server.on("GET", "/api/auth/me", [me](const RecordedRequest &) { return ScriptedResponse::json(200, me); });
    }

    // A 401 first, then the given answer; the refresh succeeds.
    void unauthorizedOnce(const QByteArray &method, const QByteArray &path, const QByteArray &body)
    {
        // The counter is shared across the handler copies: the first call answers 401 and every
        // later call answers 200 with the body, so the retry after the refresh succeeds.
        auto calls = std::make_shared<int>(0);
        server.on(method, path, [calls, body](const RecordedRequest &) {
            return ++*calls == 1 ? ScriptedResponse::json(401, "{}") : ScriptedResponse::json(200, body);
        });
        scriptRefresh(server);
    }

private Q_SLOTS:
    // Console capture is installed once; init only empties it.
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    // Each test starts with no routes, no recorded requests and an empty console.
    void init()
    {
        server.reset();
        ConsoleCapture::clear();
    }

    void cleanup()
    {
        // Every test in this suite must keep the signed-in token off the console.
        QVERIFY(token.isEmpty() || !ConsoleCapture::contains(token));
    }

    // The query order is fixed: page, size 10, userId, then search and category only when given,
    // then showDailyData=false. An empty search is left out of the query but logs as "search="
    // with nothing after it, while an absent one logs null.
    void listRequest_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QVariant>("search");
        QTest::addColumn<QVariant>("category");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("paramsLine");
        QTest::newRow("plain") << 0 << QVariant() << QVariant() << QByteArray("page=0&size=10&userId=7&showDailyData=false")
                               << "请求参数: userId=7, page=0, size=10, search=null, category=null, showDailyData=false";
        QTest::newRow("chinese with a space")
            << 1 << QVariant(QStringLiteral("妈妈 生日")) << QVariant()
            << QByteArray("page=1&size=10&userId=7&search=%E5%A6%88%E5%A6%88%20%E7%94%9F%E6%97%A5&showDailyData=false")
            << "请求参数: userId=7, page=1, size=10, search=妈妈 生日, category=null, showDailyData=false";
        // The search is percent-encoded as a single value, so a&userId=1=b+c becomes
        // a%26userId%3D1%3Db%2Bc and cannot add a second userId; the real one stays 7.
        QTest::newRow("ampersand and equals stay one value")
            << 0 << QVariant(QStringLiteral("a&userId=1=b+c")) << QVariant()
            << QByteArray("page=0&size=10&userId=7&search=a%26userId%3D1%3Db%2Bc&showDailyData=false")
            << "请求参数: userId=7, page=0, size=10, search=a&userId=1=b+c, category=null, showDailyData=false";
        // # becomes %23 and % becomes %25, so neither is read as a fragment or an escape.
        QTest::newRow("hash and percent") << 0 << QVariant(QStringLiteral("#1 100%")) << QVariant()
                                          << QByteArray("page=0&size=10&userId=7&search=%231%20100%25&showDailyData=false")
                                          << "请求参数: userId=7, page=0, size=10, search=#1 100%, category=null, showDailyData=false";
        QTest::newRow("empty search adds nothing")
            << 0 << QVariant(QString()) << QVariant() << QByteArray("page=0&size=10&userId=7&showDailyData=false")
            << "请求参数: userId=7, page=0, size=10, search=, category=null, showDailyData=false";
        QTest::newRow("category") << 3 << QVariant() << QVariant(4)
                                  << QByteArray("page=3&size=10&userId=7&category=4&showDailyData=false")
                                  << "请求参数: userId=7, page=3, size=10, search=null, category=4, showDailyData=false";
        QTest::newRow("both") << 0 << QVariant(QStringLiteral("x")) << QVariant(1)
                              << QByteArray("page=0&size=10&userId=7&search=x&category=1&showDailyData=false")
                              << "请求参数: userId=7, page=0, size=10, search=x, category=1, showDailyData=false";
    }

    // The page request must follow the user lookup and carry the encoded query, the bearer token
    // and a JSON content type despite having no body.
    void listRequest()
    {
        QFETCH(int, page);
        QFETCH(QVariant, search);
        QFETCH(QVariant, category);
        QFETCH(QByteArray, query);
        QFETCH(QString, paramsLine);
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/getActive/page", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"content":[],"hasNext":false,"totalElements":0})");
        });
        // Invalid QVariants become std::nullopt: search as optional<QString> and category as
        // optional<qint64>.
        await(ApiService::getActiveEventsWithPagination(
            page, search.isValid() ? std::optional(search.toString()) : std::nullopt,
            category.isValid() ? std::optional<qint64>(category.toLongLong()) : std::nullopt));
        // The current user first, then the page.
        QCOMPARE(server.requests().size(), 2);
        // The first request is the current-user lookup registered by signIn, which supplies the
        // userId in the query.
        QCOMPARE(server.requests()[0].path, QByteArray("/api/auth/me"));
        const RecordedRequest &sent = server.requests()[1];
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.path, QByteArray("/api/event/getActive/page"));
        QCOMPARE(sent.query, query);
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token).toUtf8());
        // Unlike the article calls, this GET sends Content-Type application/json.
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(sent.body.isEmpty());
        QVERIFY(ConsoleCapture::contains(paramsLine));
        // The logged URL joins the server origin, the path and the same encoded query that was
        // sent.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("调用接口: GET ") + server.origin() + QStringLiteral("/api/event/getActive/page?") + QString::fromLatin1(query)));
    }

    // The user id from /api/auth/me must not exceed 1 000 000 000: exactly that value is sent, one
    // more is refused, and an 11-digit value is refused too.
    void listNeedsAPlausibleUser_data()
    {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<bool>("sent");
        QTest::newRow("13 800 000 000") << Q_INT64_C(13800000000) << false;
        QTest::newRow("1 000 000 001") << Q_INT64_C(1000000001) << false;
        QTest::newRow("exactly 1 000 000 000") << Q_INT64_C(1000000000) << true;
        QTest::newRow("1") << Q_INT64_C(1) << true;
    }

    void listNeedsAPlausibleUser()
    {
        QFETCH(qint64, userId);
        QFETCH(bool, sent);
        TestSession session(server);
        // signIn with this id makes /api/auth/me answer it.
        signIn(userId);
        server.on("GET", "/api/event/getActive/page", [](const RecordedRequest &) { return ScriptedResponse::json(200, "[]"); });
        // A 200 with an array body counts as success, so the failure is empty whenever the page
        // was sent.
        const QString failure = failureOf(ApiService::getActiveEventsWithPagination(0));
        QCOMPARE(server.requestsTo("/api/event/getActive/page").size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(failure, QString());
            QVERIFY(server.requestsTo("/api/event/getActive/page")[0].query.contains("userId=" + QByteArray::number(userId)));
        } else {
            QCOMPARE(failure, QStringLiteral("Exception: 获取事件列表失败: Exception: 用户信息异常，请重新登录"));
            QVERIFY(ConsoleCapture::contains(QStringLiteral("Error loading events: Exception: 用户信息异常，请重新登录")));
        }
    }

    // With no sign-in, the list fails with the same re-login message and sends no page request.
    void listWithoutSessionSendsNoPageRequest()
    {
        TestSession session(server);
        QCOMPARE(failureOf(ApiService::getActiveEventsWithPagination(0)),
                 QStringLiteral("Exception: 获取事件列表失败: Exception: 用户信息异常，请重新登录"));
        QCOMPARE(server.requestsTo("/api/event/getActive/page").size(), 0);
    }

    // A page object gives content, hasNext and totalElements. A bare array has no paging data:
    // totalElements is its length, and hasNext is true from 10 elements up, so 9 gives false and
    // 10 or more give true.
    void listShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<qint64>("total");
        QTest::newRow("page object") << QByteArray(R"({"content":[{"id":1},{"id":2}],"hasNext":true,"totalElements":12})") << 2 << true << qint64(12);
        // A null hasNext reads as false, and a missing totalElements reads as 0.
        QTest::newRow("page without hasNext") << QByteArray(R"({"content":[{"id":1}],"hasNext":null})") << 1 << false << qint64(0);
        // 10 elements equal the page size, so another page is assumed.
        QTest::newRow("bare array of 10") << events(10) << 10 << true << qint64(10);
        QTest::newRow("bare array of 9") << events(9) << 9 << false << qint64(9);
        QTest::newRow("bare array of 11") << events(11) << 11 << true << qint64(11);
        // A backend that ignores paging: every event at once, far more than a page.
        QTest::newRow("bare array of 5000") << events(5000) << 5000 << true << qint64(5000);
        // Without content, the page is empty and the totalElements and hasNext present in the body
        // are not used.
        QTest::newRow("object without content") << QByteArray(R"({"totalElements":5,"hasNext":true})") << 0 << false << qint64(0);
        // A bare number gives an empty page instead of a failure.
        QTest::newRow("a number") << QByteArray("5") << 0 << false << qint64(0);
    }

    // Checks only the parsed page's count, hasNext and total for each body shape.
    void listShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(bool, hasNext);
        QFETCH(qint64, total);
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/getActive/page", [body](const RecordedRequest &) { return ScriptedResponse::json(200, body); });
        const EventListPage page = await(ApiService::getActiveEventsWithPagination(0));
        QCOMPARE(page.events.size(), count);
        QCOMPARE(page.hasNext, hasNext);
        QCOMPARE(page.totalElements, total);
    }

    void unreadableEventsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("bad");     // one event among good ones
        QTest::addColumn<QString>("problem");    // the console line's reason
        QTest::newRow("id as text") << QByteArray(R"({"id":"2"})") << QStringLiteral("事件数据格式错误: id 不是整数");
        QTest::newRow("no id") << QByteArray(R"({"title":"无编号"})") << QStringLiteral("事件数据格式错误: id 缺失");
        QTest::newRow("fractional category") << QByteArray(R"({"id":2,"category":1.5})") << QStringLiteral("事件数据格式错误: category 不是整数");
        QTest::newRow("unreadable date") << QByteArray(R"({"id":2,"nextReminderDate":"2025-13-45T99:00:00"})")
                                         << QStringLiteral("事件数据格式错误: nextReminderDate 不是有效的日期时间");
        QTest::newRow("title a number") << QByteArray(R"({"id":2,"title":5})") << QStringLiteral("事件数据格式错误: title 不是文本");
        // An element that is not an object is skipped like the other bad events.
        QTest::newRow("not an object") << QByteArray("5") << QStringLiteral("事件数据格式错误: 不是JSON对象");
    }

    // The page, the bare list and a calendar day each show the events around a bad one, and the
    // console says once which was left out and why.
    void unreadableEventsAreSkipped()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, problem);
        TestSession session(server);
        signIn();
        // The bad event is second of three, so the console line names position 2, counted from 1.
        const QByteArray list = "[{\"id\":1,\"title\":\"前\"}," + bad + ",{\"id\":3,\"title\":\"后\"}]";
        server.on("GET", "/api/event/getActive/page", [list](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"content":)" + list + R"(,"hasNext":false,"totalElements":3})");
        });
        server.on("GET", "/api/event/calendar/events", [list](const RecordedRequest &) { return ScriptedResponse::json(200, list); });
        // The console line names the skipped position and gives the row's reason after it.
        const QString line = QStringLiteral("跳过无法读取的事件（第2条）: ") + problem;

        // Clearing before each call lets count show that the skip is logged exactly once per call.
        ConsoleCapture::clear();
        const EventListPage page = await(ApiService::getActiveEventsWithPagination(0));
        QCOMPARE(page.events.size(), 2);
        QCOMPARE(page.events[0].title, QStringLiteral("前"));
        QCOMPARE(page.events[1].title, QStringLiteral("后"));
        QCOMPARE(ConsoleCapture::count(line), 1);

        ConsoleCapture::clear();
        // The raising calendar form drops the bad event as well, instead of failing the day.
        const QList<Event> day = await(ApiService::fetchCalendarEvents(2025, 6, 8, false));
        QCOMPARE(day.size(), 2);
        QCOMPARE(ConsoleCapture::count(line), 1);
    }

    // Unlike a single bad event, a malformed page envelope fails the whole call: content must be
    // an array, hasNext a boolean and totalElements an integer. A 500 uses its message field.
    void listFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        const QString prefix = QStringLiteral("Exception: 获取事件列表失败: Exception: ");
        QTest::newRow("content null") << 200 << QByteArray(R"({"content":null})")
                                      << prefix + QStringLiteral("服务器返回的数据格式错误: content 不是数组");
        QTest::newRow("content an object") << 200 << QByteArray(R"({"content":{}})")
                                           << prefix + QStringLiteral("服务器返回的数据格式错误: content 不是数组");
        QTest::newRow("hasNext as text") << 200 << QByteArray(R"({"content":[],"hasNext":"true"})")
                                         << prefix + QStringLiteral("服务器返回的数据格式错误: hasNext 不是布尔值");
        QTest::newRow("totalElements a fraction") << 200 << QByteArray(R"({"content":[],"totalElements":1.5})")
                                                  << prefix + QStringLiteral("服务器返回的数据格式错误: totalElements 不是整数");
        QTest::newRow("backend message") << 500 << QByteArray(R"({"message":"数据库不可用"})") << prefix + QStringLiteral("数据库不可用");
        // An empty 200 body gives the bare format error.
        QTest::newRow("empty 200") << 200 << QByteArray() << prefix + QStringLiteral("服务器返回的数据格式错误");
    }

    void listFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/getActive/page", [status, body](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
        QCOMPARE(failureOf(ApiService::getActiveEventsWithPagination(0)), failure);
        // Dropping the outer prefix works as in the user-list suite: mid starts at the second
        // "Exception: ", which leaves the inner text for the console line.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error loading events: ") + failure.mid(failure.indexOf(QStringLiteral("Exception: "), 1))));
    }

    // A successful page logs the status, the raw body and a summary of what was parsed.
    void listLogsItsPage()
    {
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/getActive/page", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"content":[{"id":1}],"hasNext":true,"totalElements":31})");
        });
        await(ApiService::getActiveEventsWithPagination(0));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("接口响应状态码: 200")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral(R"(接口响应内容: {"content":[{"id":1}],"hasNext":true,"totalElements":31})")));
        // The summary reports totalElements, hasNext and how many events were read.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("解析分页数据: totalElements=31, hasNext=true, eventsCount=1")));
    }

    // Which operations get the refresh-and-retry, and which send once.
    void unauthorized_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("retried");
        QTest::addColumn<QString>("failure"); // when not retried
        QTest::newRow("list") << "list" << QByteArray("GET") << QByteArray("/api/event/getActive/page") << QByteArray("[]") << true << QString();
        QTest::newRow("update") << "update" << QByteArray("PUT") << QByteArray("/api/event/update/42") << kEvent << true << QString();
        QTest::newRow("calendar days") << "days" << QByteArray("GET") << QByteArray("/api/event/calendar/days") << QByteArray(R"({"days":[3]})") << true << QString();
        QTest::newRow("calendar events") << "dayEvents" << QByteArray("GET") << QByteArray("/api/event/calendar/events") << QByteArray("[]") << true << QString();
        QTest::newRow("reminder records") << "records" << QByteArray("GET") << QByteArray("/api/event/42/reminder-records") << QByteArray("[]") << true << QString();
        // From here the operations send once: a 401 fails straight away with the expired-token
        // text, and no refresh is called.
        QTest::newRow("by id") << "get" << QByteArray("GET") << QByteArray("/api/event/get/42") << kEvent << false
                               << "Exception: 获取事件详情失败: Exception: Token已过期，请重新登录";
        QTest::newRow("create") << "create" << QByteArray("POST") << QByteArray("/api/event/create") << kEvent << false
                                << "Exception: 创建事件失败: Exception: Token已过期，请重新登录";
        QTest::newRow("delete") << "delete" << QByteArray("DELETE") << QByteArray("/api/event/delete/42") << QByteArray("{}") << false
                                << "Exception: 删除事件失败: Exception: Token已过期，请重新登录";
    }

    void unauthorized()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        QFETCH(bool, retried);
        QFETCH(QString, failure);
        TestSession session(server);
        signIn();
        unauthorizedOnce(method, path, answer);
        QString got;
        // The operation is chosen by name. A retried call that ends in success leaves got empty,
        // which matches the row's empty failure. getCalendarDays returns an empty list on errors
        // instead of throwing, so its day list is compared to show that the retry got the 200
        // answer.
        if (operation == QLatin1String("list"))
            got = failureOf(ApiService::getActiveEventsWithPagination(0));
        else if (operation == QLatin1String("update"))
            got = failureOf(ApiService::updateEvent(42, Json::object()));
        else if (operation == QLatin1String("days"))
            QCOMPARE(await(ApiService::getCalendarDays(2025, 3, false)), QList<int>{3});
        else if (operation == QLatin1String("dayEvents"))
            await(ApiService::getCalendarEvents(2025, 3, 8, false));
        else if (operation == QLatin1String("records"))
            got = failureOf(ApiService::getEventReminderRecords(42));
        else if (operation == QLatin1String("get"))
            got = failureOf(ApiService::getEventById(42));
        else if (operation == QLatin1String("create"))
            got = failureOf(ApiService::createEventFull(Json::object()));
        else if (operation == QLatin1String("delete"))
            got = failureOf(ApiService::deleteEvent(42));
        QCOMPARE(got, failure);
        // Retried operations reach the path twice and the refresh once; the others reach the path
        // once and the refresh never.
        QCOMPARE(server.requestsTo(path).size(), retried ? 2 : 1);
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), retried ? 1 : 0);
    }

    // A GET by id must send no query or body, must parse the answer into an Event, and must log
    // the id, the headers and the raw body.
    void getEventById()
    {
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/get/42", [](const RecordedRequest &) { return ScriptedResponse::json(200, kEvent); });
        const Event e = await(ApiService::getEventById(42));
        QCOMPARE(e.id, 42);
        QCOMPARE(e.title, QStringLiteral("妈妈生日"));
        const RecordedRequest sent = server.requestsTo("/api/event/get/42").constFirst();
        QCOMPARE(sent.method, QByteArray("GET"));
        QVERIFY(sent.query.isEmpty() && sent.body.isEmpty());
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token).toUtf8());
        QVERIFY(ConsoleCapture::contains(QStringLiteral("=== 事件详情请求 ===")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("请求参数: id=42")));
        // The logged headers mask Authorization as ***.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("请求头: {Content-Type: application/json, Authorization: ***}")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("响应体: ") + QString::fromUtf8(kEvent)));
    }

    // A single event is read strictly: an array, a missing id or an impossible date fail the call
    // instead of being skipped.
    void getEventByIdNeedsAnObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("array") << QByteArray("[]") << "Exception: 获取事件详情失败: Exception: 事件数据格式错误: 不是JSON对象";
        QTest::newRow("no id") << QByteArray(R"({"title":"x"})") << "Exception: 获取事件详情失败: Exception: 事件数据格式错误: id 缺失";
        // The format is right but the day does not exist in that month, so the value counts as
        // invalid.
        QTest::newRow("bad date") << QByteArray(R"({"id":1,"createdAt":"2025-02-30T00:00:00"})")
                                  << "Exception: 获取事件详情失败: Exception: 事件数据格式错误: createdAt 不是有效的日期时间";
    }

    void getEventByIdNeedsAnObject()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        TestSession session(server);
        signIn();
        // The route matches the id 7 passed below.
        server.on("GET", "/api/event/get/7", [body](const RecordedRequest &) { return ScriptedResponse::json(200, body); });
        QCOMPARE(failureOf(ApiService::getEventById(7)), failure);
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error loading event: Exception: ")));
    }

    void transportFailureIsWrapped()
    {
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/get/1", [](const RecordedRequest &) { return ScriptedResponse::close(); });
        const QString failure = failureOf(ApiService::getEventById(1));
        // A closed connection gives a transport error whose wording is not fixed, so only the
        // wrapped prefix is checked.
        QVERIFY2(failure.startsWith(QStringLiteral("Exception: 获取事件详情失败: Exception: ")), qPrintable(failure));
    }

    // The Json body must go out byte for byte in insertion order, keeping the null and the empty
    // array. The sent Content-Type includes charset=utf-8, while the logged header shows only
    // application/json, and Authorization is logged as ***.
    void createSendsTheBodyAsGiven()
    {
        TestSession session(server);
        signIn();
        server.on("POST", "/api/event/create", [](const RecordedRequest &) { return ScriptedResponse::json(200, kEvent); });
        Json body = Json::object();
        body["title"] = "生日";
        body["category"] = 1;
        body["solarYear"] = nullptr;
        body["reminderConfigs"] = Json::array();
        const Event created = await(ApiService::createEventFull(body));
        QCOMPARE(created.id, 42);
        const RecordedRequest sent = server.requestsTo("/api/event/create").constFirst();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, QByteArray(R"({"title":"生日","category":1,"solarYear":null,"reminderConfigs":[]})"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token).toUtf8());
        QVERIFY(ConsoleCapture::contains(QStringLiteral("=== API请求详情 ===")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral(R"(Body: {"title":"生日","category":1,"solarYear":null,"reminderConfigs":[]})")));
        // The logged Content-Type differs from the one actually sent, as shown above.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Headers: {Content-Type: application/json, Authorization: ***}")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Status Code: 200")));
    }

    // A 400 body's message becomes the inner text after the create prefix.
    void createFailureIsPrefixed()
    {
        TestSession session(server);
        signIn();
        server.on("POST", "/api/event/create", [](const RecordedRequest &) {
            return ScriptedResponse::json(400, R"({"message":"标题不能为空"})");
        });
        QCOMPARE(failureOf(ApiService::createEventFull(Json::object())),
                 QStringLiteral("Exception: 创建事件失败: Exception: 标题不能为空"));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error creating event: Exception: 标题不能为空")));
    }

    // update sends a PUT of the given body and parses the answer as an Event; an array answer
    // fails.
    void updateSendsPut()
    {
        TestSession session(server);
        signIn();
        server.on("PUT", "/api/event/update/42", [](const RecordedRequest &) { return ScriptedResponse::json(200, kEvent); });
        Json body = Json::object();
        body["status"] = "ACTIVE";
        body["title"] = "t";
        // The answer is kEvent, whose category 6 gives this name.
        QCOMPARE(await(ApiService::updateEvent(42, body)).categoryName(), QStringLiteral("社交/家庭"));
        const RecordedRequest sent = server.requestsTo("/api/event/update/42").constFirst();
        QCOMPARE(sent.body, QByteArray(R"({"status":"ACTIVE","title":"t"})"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // A later registration for the same route takes over, so this call sees the array answer.
        server.on("PUT", "/api/event/update/42", [](const RecordedRequest &) { return ScriptedResponse::json(200, "[]"); });
        QCOMPARE(failureOf(ApiService::updateEvent(42, body)),
                 QStringLiteral("Exception: 更新事件失败: Exception: 事件数据格式错误: 不是JSON对象"));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error updating event: ")));
    }

    // 200 or 204 without a body: the event is gone, which is success.
    void deleteEvent_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("200 json") << 200 << QByteArray(R"({"message":"删除成功"})") << QString();
        QTest::newRow("200 empty") << 200 << QByteArray() << QString();
        QTest::newRow("204 empty") << 204 << QByteArray() << QString();
        // A 200 body that is not JSON still fails; only an empty body is accepted without parsing.
        QTest::newRow("200 not json") << 200 << QByteArray("OK") << "Exception: 删除事件失败: Exception: 服务器返回的数据格式错误";
        QTest::newRow("404") << 404 << QByteArray(R"({"message":"事件不存在"})") << "Exception: 删除事件失败: Exception: 事件不存在";
        // A 403 with an empty body still gives the permission message.
        QTest::newRow("403") << 403 << QByteArray() << "Exception: 删除事件失败: Exception: 没有权限执行此操作";
    }

    void deleteEvent()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        TestSession session(server);
        signIn();
        server.on("DELETE", "/api/event/delete/42", [status, body](const RecordedRequest &) {
            // An empty body has its content type cleared, so no type is sent with it.
            ScriptedResponse r{status, body};
            if (body.isEmpty())
                r.contentType.clear();
            return r;
        });
        QCOMPARE(failureOf(ApiService::deleteEvent(42)), failure);
        const RecordedRequest sent = server.requestsTo("/api/event/delete/42").constFirst();
        QCOMPARE(sent.method, QByteArray("DELETE"));
        QVERIFY(sent.body.isEmpty());
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token).toUtf8());
        // The console error line appears exactly when the row expects a failure.
        QCOMPARE(ConsoleCapture::contains(QStringLiteral("Error deleting event: ")), !failure.isEmpty());
    }

    // getCalendarDays never throws. An array, null or missing days give an empty list quietly. A
    // non-integer day, a server error or a non-JSON body give an empty list plus an error line. An
    // empty errorLine means the closing line is expected instead.
    void calendarDays_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QString>("errorLine"); // empty: none expected
        QTest::newRow("days") << 200 << QByteArray(R"({"days":[1,5,12],"month":3,"year":2025})") << QList<int>{1, 5, 12} << QString();
        QTest::newRow("days null") << 200 << QByteArray(R"({"days":null})") << QList<int>{} << QString();
        QTest::newRow("no days key") << 200 << QByteArray(R"({"month":3})") << QList<int>{} << QString();
        // A bare array is not read as days.
        QTest::newRow("array") << 200 << QByteArray("[1,2]") << QList<int>{} << QString();
        // One bad element empties the whole list, not only that element.
        QTest::newRow("a day as text") << 200 << QByteArray(R"({"days":[1,"5"]})") << QList<int>{}
                                       << "Error getting calendar days: Exception: 服务器返回的数据格式错误: days 的元素不是整数";
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"崩了"})") << QList<int>{}
                                      << "Error getting calendar days: Exception: 崩了";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << QList<int>{}
                                  << "Error getting calendar days: Exception: 服务器返回的数据格式错误";
    }

    void calendarDays()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, days);
        QFETCH(QString, errorLine);
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/calendar/days", [status, body](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
        // The days query carries year, month and showDailyData, in that order.
        QCOMPARE(await(ApiService::getCalendarDays(2025, 3, true)), days);
        const RecordedRequest sent = server.requestsTo("/api/event/calendar/days").constFirst();
        QCOMPARE(sent.query, QByteArray("year=2025&month=3&showDailyData=true"));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("========== 日历模块 - 获取月份有事件日期 ==========")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("请求参数: year=2025, month=3, showDailyData=true")));
        // On success the block ends with a line of exactly 48 '=' characters, matched as a whole
        // line.
        if (errorLine.isEmpty())
            QVERIFY(ConsoleCapture::lines().contains(QString(48, QLatin1Char('='))));
        else
            QVERIFY(ConsoleCapture::contains(errorLine));
        // The raising form tells the failure apart from an empty month.
        const QString failure = failureOf(ApiService::fetchCalendarDays(2025, 3, true));
        // mid from the first "Exception: " strips the English prefix: "Error getting calendar
        // days: Exception: 崩了" gives "Exception: 崩了", which the raising form reports with no outer
        // prefix.
        QCOMPARE(failure, errorLine.isEmpty() ? QString() : errorLine.mid(errorLine.indexOf(QStringLiteral("Exception: "))));
    }

    void calendarDaysUnreachableIsEmpty()
    {
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/calendar/days", [](const RecordedRequest &) { return ScriptedResponse::close(); });
        // An unreachable server also gives an empty month, with an error line.
        QCOMPARE(await(ApiService::getCalendarDays(2025, 12, false)), QList<int>{});
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error getting calendar days: ")));
    }

    // A day answer may be an array or an object; an event with a fractional id is left out, not an
    // error.
    void calendarEvents_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("error");
        QTest::newRow("two") << QByteArray(R"([{"id":1},{"id":2,"solarYear":2025,"solarMonth":6,"solarDay":20}])") << 2 << false;
        QTest::newRow("object") << QByteArray(R"({"events":[]})") << 0 << false;
        // Every row has error false, so neither the console error line nor a failure of the
        // raising form is expected.
        QTest::newRow("one malformed, left out") << QByteArray(R"([{"id":1},{"id":2.5}])") << 1 << false;
    }

    void calendarEvents()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(bool, error);
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/calendar/events", [body](const RecordedRequest &) { return ScriptedResponse::json(200, body); });
        const QList<Event> events = await(ApiService::getCalendarEvents(2025, 6, 8, false));
        QCOMPARE(events.size(), count);
        // Only the two-event row has a second event to check; its daysUntil comes from its solar
        // date fields against the pinned clock.
        if (count == 2)
            QCOMPARE(events[1].daysUntil, 4); // from 15 June, 10:00
        QCOMPARE(server.requestsTo("/api/event/calendar/events").constFirst().query,
                 QByteArray("year=2025&month=6&day=8&showDailyData=false"));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("========== 日历模块 - 获取日期事件 ==========")));
        QCOMPARE(ConsoleCapture::contains(QStringLiteral("Error getting calendar events: Exception: 事件数据格式错误: id 不是整数")), error);
        if (count == 2)
            QVERIFY(ConsoleCapture::contains(QStringLiteral("解析结果: 共 2 个事件")));
        // A successful parse ends the block with a line of exactly 42 '=' characters.
        if (!error)
            QVERIFY(ConsoleCapture::lines().contains(QString(42, QLatin1Char('='))));
        // The raising form fails exactly when the row expects an error.
        QCOMPARE(failureOf(ApiService::fetchCalendarEvents(2025, 6, 8, false)).isEmpty(), !error);
    }

    // Reminder ids may be any JSON number, and 2.0 is accepted. A string id or an element that is
    // not an object fails the whole call. An object answer gives no records.
    void reminderRecords_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("failure");
        QTest::newRow("array") << QByteArray(R"([{"id":1,"status":"SENT"},{"id":2.0,"reminderType":"voice"}])") << 2 << QString();
        QTest::newRow("object") << QByteArray(R"({"records":[]})") << 0 << QString();
        // A string id fails the call instead of being skipped, unlike events in a list.
        QTest::newRow("id as text") << QByteArray(R"([{"id":"1"}])") << 0
                                    << "Exception: 获取提醒记录失败: Exception: 提醒记录数据格式错误: id 不是数字";
        QTest::newRow("element not an object") << QByteArray("[1]") << 0
                                               << "Exception: 获取提醒记录失败: Exception: 提醒记录数据格式错误: 不是JSON对象";
    }

    void reminderRecords()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(QString, failure);
        TestSession session(server);
        signIn();
        server.on("GET", "/api/event/42/reminder-records", [body](const RecordedRequest &) { return ScriptedResponse::json(200, body); });
        QList<ReminderRecord> records;
        QString got;
        try {
            records = await(ApiService::getEventReminderRecords(42));
        } catch (const Failure &f) {
            got = f.printable();
        }
        // The try block leaves records empty on failure, so a failing row also expects a count of
        // 0.
        QCOMPARE(got, failure);
        QCOMPARE(records.size(), count);
        if (!failure.isEmpty())
            QVERIFY(ConsoleCapture::contains(QStringLiteral("Error loading event reminder records(eventId=42): Exception: ")));
    }
};

// Runs without a GUI application object; the moc include provides the Q_OBJECT code for this
// class.
QTEST_GUILESS_MAIN(ApiEventsTest)
#include "tst_api_events.moc"
