// Profile, log, user-list, feedback and article operations over real sockets.
#include "api_service.h"
#include "console_capture.h"
#include "failure.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QTest>

// Drives ApiService's profile, password, account, usage-log, user-list, feedback and article calls
// against a ScriptedServer. Each test scripts answers by method and path and runs the call through
// await or failureOf. It then checks the outcome and, where relevant, the recorded request and the
// captured console lines.
class ApiContentTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    // Holds the token from the latest signIn and is not cleared between tests, so cleanup skips
    // its leak check only while no test has signed in yet.
    QString token;

    // Signs in through the scripted server with a JWT whose payload carries userId 7 and keeps the
    // returned token, so tests can compare the Authorization header with "Bearer " plus this
    // value.
    void signIn() { token = signInThrough(server, 3600, makeJwt(R"({"userId":7})")); }

private Q_SLOTS:
    // Console capture is installed once for the whole run; init only empties it.
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    // Routes and recorded requests are dropped and the console is emptied before every test, so
    // requestsTo and ConsoleCapture::contains see only that test's traffic.
    void init()
    {
        server.reset();
        ConsoleCapture::clear();
    }

    void cleanup()
    {
        // Runs after every test, so no test in this suite may print the signed-in token or either
        // test password, including through an echoed response body.
        QVERIFY(token.isEmpty() || !ConsoleCapture::contains(token));
        QVERIFY(!ConsoleCapture::contains(TestSecrets::password));
        QVERIFY(!ConsoleCapture::contains(TestSecrets::newPassword));
    }

    // The profile update must send a PUT whose compact JSON body holds username then email, with a
    // UTF-8 JSON content type and the bearer token. It must parse the answer into a User and log
    // both the status and the raw body.
    void updateUserProfile()
    {
        TestSession session(server);
        signIn();
        server.on("PUT", "/api/auth/profile", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"id":7,"username":"bob","email":"bob@example.cn"})");
        });
        const User user = await(ApiService::updateUserProfile(QStringLiteral("bob"), QStringLiteral("bob@example.cn")));
        QCOMPARE(user.username, QStringLiteral("bob"));
        // The handler answers once, so the first recorded request to the path is the one the call
        // sent.
        const RecordedRequest sent = server.requestsTo("/api/auth/profile").constFirst();
        QCOMPARE(sent.method, QByteArray("PUT"));
        // Compared as bytes, so key order and the absence of whitespace are part of what the
        // backend receives.
        QCOMPARE(sent.body, QByteArray(R"({"username":"bob","email":"bob@example.cn"})"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token).toUtf8());
        QVERIFY(ConsoleCapture::contains(QStringLiteral("更新用户资料响应状态码: 200")));
        // Only a prefix of the logged body is matched, which leaves the rest of the answer's text
        // free.
        QVERIFY(ConsoleCapture::contains(QStringLiteral(R"(更新用户资料响应内容: {"id":7,"username":"bob")")));
    }

    // A 200 carrying a JSON array is still a failure: the service wraps the format error in its
    // own prefix, so the printable text nests two "Exception: " prefixes while the console line
    // carries only the inner one.
    void updateUserProfileNeedsAnObject()
    {
        TestSession session(server);
        signIn();
        server.on("PUT", "/api/auth/profile", [](const RecordedRequest &) { return ScriptedResponse::json(200, "[]"); });
        // The empty email is still sent; the call fails only because the answer is not an object.
        QCOMPARE(failureOf(ApiService::updateUserProfile(QStringLiteral("bob"), QString())),
                 QStringLiteral("Exception: 更新资料失败: Exception: 服务器返回的数据格式错误: 不是JSON对象"));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error updating user profile: Exception: 服务器返回的数据格式错误")));
    }

    // The handler echoes the request body back, so the logged response would hold both passwords
    // unless the service masks them. The expected log line shows each value replaced by three
    // asterisks, and cleanup checks that neither secret appears anywhere.
    void changePassword()
    {
        TestSession session(server);
        signIn();
        // A backend that echoes what it got must not get the passwords onto the console.
        server.on("PUT", "/api/auth/profile", [](const RecordedRequest &request) { return ScriptedResponse::json(200, request.body); });
        // The first argument is the new password and the second the old one, as the body
        // comparison below shows.
        await(ApiService::changePassword(TestSecrets::newPassword, TestSecrets::password));
        const RecordedRequest sent = server.requestsTo("/api/auth/profile").constFirst();
        QCOMPARE(sent.method, QByteArray("PUT"));
        QCOMPARE(sent.body, (QStringLiteral(R"({"oldPassword":"%1","newPassword":"%2"})")
                                 .arg(TestSecrets::password, TestSecrets::newPassword)).toUtf8());
        QVERIFY(ConsoleCapture::contains(QStringLiteral("修改密码响应状态码: 200")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral(R"(修改密码响应内容: {"oldPassword":"***","newPassword":"***"})")));
    }

    void changePasswordForbidden()
    {
        TestSession session(server);
        signIn();
        server.on("PUT", "/api/auth/profile", [](const RecordedRequest &) { return ScriptedResponse::json(403, "{}"); });
        QCOMPARE(failureOf(ApiService::changePassword(TestSecrets::newPassword, TestSecrets::password)),
                 QStringLiteral("Exception: 修改密码失败: Exception: 没有权限执行此操作"));
        // A 403 maps to the permission message and never triggers a token refresh, unlike the 401
        // paths.
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), 0);
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error changing password: Exception: 没有权限执行此操作")));
    }

    // The first call answers 401 then 200, which must give exactly one refresh and one retry with
    // an empty DELETE body. Afterwards, 200 and 204 with empty bodies count as success, and a
    // 500's message field becomes the failure text.
    void deleteAccount()
    {
        TestSession session(server);
        signIn();
        scriptRefresh(server);
        // The counter is shared through make_shared because the handler is copied into the server;
        // only its first call sees 1 and answers 401.
        auto calls = std::make_shared<int>(0);
        server.on("DELETE", "/api/auth/account", [calls](const RecordedRequest &) {
            return ScriptedResponse::json(++*calls == 1 ? 401 : 200, R"({"message":"账号已注销"})");
        });
        await(ApiService::deleteAccount());
        const auto sends = server.requestsTo("/api/auth/account");
        QCOMPARE(sends.size(), 2); // one refresh, one retry
        QVERIFY(sends[1].body.isEmpty());
        QVERIFY(ConsoleCapture::contains(QStringLiteral("注销账号响应状态码: 200")));
        // Registering the same method and path again takes over from the earlier handler, so each
        // loop pass scripts one status.
        for (const int status : {200, 204}) {
            server.on("DELETE", "/api/auth/account", [status](const RecordedRequest &) { return ScriptedResponse::json(status, ""); });
            // failureOf gives an empty string when the call completes, so an empty body is
            // accepted for both 200 and 204.
            QCOMPARE(failureOf(ApiService::deleteAccount()), QString()); // gone, even without a body
        }
        // On a non-success status, the message field of the JSON body becomes the inner exception
        // text.
        server.on("DELETE", "/api/auth/account", [](const RecordedRequest &) { return ScriptedResponse::json(500, R"({"message":"稍后再试"})"); });
        QCOMPARE(failureOf(ApiService::deleteAccount()), QStringLiteral("Exception: 注销账号失败: Exception: 稍后再试"));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error deleting account: Exception: 稍后再试")));
    }

    // SMS and voice logs use separate paths but the same query shape: the page number followed by
    // a fixed size of 10.
    void usageLogs_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("sms page 0") << true << 0 << QByteArray("/api/usage/sms") << QByteArray("page=0&size=10");
        QTest::newRow("voice page 3") << false << 3 << QByteArray("/api/usage/voice") << QByteArray("page=3&size=10");
    }

    void usageLogs()
    {
        QFETCH(bool, sms);
        QFETCH(int, page);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        TestSession session(server);
        signIn();
        // Both kinds get the same body, so voice logs accept a record whose type reads SMS; the
        // type is not checked against the path.
        server.on("GET", path, [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"content":[{"id":1,"type":"SMS","phone":"13812345678","status":"SENT",)"
                                               R"("createdAt":"2025-03-07T09:05:00"}],"page":0,"size":10,"totalElements":1,)"
                                               R"("totalPages":1,"hasNext":false,"hasPrevious":false})");
        });
        const UsageResponse response = await(sms ? ApiService::getSmsRecords(page) : ApiService::getVoiceRecords(page));
        QCOMPARE(response.content.size(), 1);
        // Phone masking keeps the first three and last four digits of the 11-digit number and puts
        // four asterisks between them.
        QCOMPARE(response.content[0].formattedPhone(), QStringLiteral("138****5678"));
        // The ISO timestamp is shown as date and hours:minutes, with the T replaced by a space and
        // the seconds dropped.
        QCOMPARE(response.content[0].formattedTime(), QStringLiteral("2025-03-07 09:05"));
        const RecordedRequest sent = server.requestsTo(path).constFirst();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.query, query);
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token).toUtf8());
    }

    // Each row gives the thrown text, which carries a per-kind prefix, and the English console
    // line, which carries only the inner exception.
    void usageLogFailures_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("line");
        QTest::newRow("sms array") << true << 200 << QByteArray("[]")
                                   << "Exception: 获取短信记录失败: Exception: 使用记录分页数据格式错误: 不是JSON对象"
                                   << "Error loading SMS records: Exception: 使用记录分页数据格式错误: 不是JSON对象";
        // A string id fails the whole page instead of skipping the one record.
        QTest::newRow("voice bad record") << false << 200 << QByteArray(R"({"content":[{"id":"1"}]})")
                                          << "Exception: 获取电话记录失败: Exception: 使用记录数据格式错误: id 不是整数"
                                          << "Error loading voice records: Exception: 使用记录数据格式错误: id 不是整数";
        // createdAt must parse as a date-time, so free text fails the page.
        QTest::newRow("voice bad date") << false << 200 << QByteArray(R"({"content":[{"createdAt":"昨天"}]})")
                                        << "Exception: 获取电话记录失败: Exception: 使用记录数据格式错误: createdAt 不是有效的日期时间"
                                        << "Error loading voice records: Exception: 使用记录数据格式错误: createdAt 不是有效的日期时间";
        // A 403 gives the permission message here as well, with no refresh.
        QTest::newRow("sms 403") << true << 403 << QByteArray("{}") << "Exception: 获取短信记录失败: Exception: 没有权限执行此操作"
                                 << "Error loading SMS records: Exception: 没有权限执行此操作";
    }

    void usageLogFailures()
    {
        QFETCH(bool, sms);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFETCH(QString, line);
        TestSession session(server);
        signIn();
        server.on("GET", sms ? "/api/usage/sms" : "/api/usage/voice",
                  [status, body](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
        QCOMPARE(failureOf(sms ? ApiService::getSmsRecords(0) : ApiService::getVoiceRecords(0)), failure);
        QVERIFY(ConsoleCapture::contains(line));
    }

    // Usage logs refresh after a 401 and send the same request again, so the path records two
    // requests and the second answer's empty content is returned.
    void usageLogRetriesOn401()
    {
        TestSession session(server);
        signIn();
        scriptRefresh(server);
        auto calls = std::make_shared<int>(0);
        server.on("GET", "/api/usage/sms", [calls](const RecordedRequest &) {
            return ScriptedResponse::json(++*calls == 1 ? 401 : 200, R"({"content":[]})");
        });
        QVERIFY(await(ApiService::getSmsRecords(0)).content.isEmpty());
        QCOMPARE(server.requestsTo("/api/usage/sms").size(), 2);
    }

    // Rows give the status, body, expected user count and printable failure; an empty failure
    // means the call must succeed.
    void getUsers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("failure");
        QTest::newRow("array") << 200 << QByteArray(R"([{"id":1,"username":"a"},{"id":2,"username":"b"}])") << 2 << QString();
        // An object body yields zero users even when it holds a users array; only a bare array is
        // read as the list.
        QTest::newRow("object gives none") << 200 << QByteArray(R"({"users":[]})") << 0 << QString();
        // No invented sample users: the failure reaches the user list.
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"服务器错误"})") << 0
                             << "Exception: 获取用户列表失败: Exception: 服务器错误";
        // A 401 reports the expired-token message directly, and getUsers never calls the refresh
        // endpoint, as checked below.
        QTest::newRow("401 not retried") << 401 << QByteArray("{}") << 0
                                         << "Exception: 获取用户列表失败: Exception: Token已过期，请重新登录";
        // One element that is not an object fails the whole list.
        QTest::newRow("element not an object") << 200 << QByteArray("[1]") << 0
                                               << "Exception: 获取用户列表失败: Exception: 服务器返回的数据格式错误: 用户列表的元素不是对象";
        // Non-JSON text gives the bare format error with no detail after it.
        QTest::newRow("not json") << 200 << QByteArray("oops") << 0
                                  << "Exception: 获取用户列表失败: Exception: 服务器返回的数据格式错误";
    }

    // The call is awaited inside try so that both the list, on success, and the printable failure,
    // on error, can be compared against one row.
    void getUsers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(QString, failure);
        TestSession session(server);
        signIn();
        scriptRefresh(server);
        server.on("GET", "/api/user/getAll", [status, body](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
        QList<User> users;
        QString got;
        try {
            users = await(ApiService::getUsers());
        } catch (const Failure &f) {
            got = f.printable();
        }
        QCOMPARE(got, failure);
        QCOMPARE(users.size(), count);
        QCOMPARE(server.requestsTo("/api/user/getAll").size(), 1);
        QCOMPARE(server.requestsTo("/api/auth/refresh").size(), 0);
        QCOMPARE(server.requestsTo("/api/user/getAll").constFirst().header("Authorization"), ("Bearer " + token).toUtf8());
        // mid from the index of the second "Exception: " drops the outer prefix: for the 500 row,
        // the text "Exception: 获取用户列表失败: Exception: 服务器错误" leaves "Exception: 服务器错误", so the
        // console line is "Error loading users: " followed by that.
        if (!failure.isEmpty())
            QVERIFY(ConsoleCapture::contains(QStringLiteral("Error loading users: ") + failure.mid(failure.indexOf(QStringLiteral("Exception: "), 1))));
    }

    // An absent contact is an invalid QVariant, which the test turns into std::nullopt; the body
    // then carries "contact":null explicitly instead of omitting the key. The result is either the
    // compact JSON of the returned object or the printable failure.
    void submitFeedback_data()
    {
        QTest::addColumn<QVariant>("contact");
        QTest::addColumn<QByteArray>("sentBody");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result"); // JSON text, or the printable failure
        const QByteArray withoutContact = R"({"type":"bug","content":"闪退了","contact":null})";
        // A data wrapper is unwrapped, so {"data":{"id":5}} yields {"id":5}.
        QTest::newRow("no contact is null") << QVariant() << withoutContact << QByteArray(R"({"data":{"id":5}})") << R"({"id":5})";
        // Without a data key, the whole answer object is the result.
        QTest::newRow("contact") << QVariant(QStringLiteral("13800138000"))
                                 << QByteArray(R"({"type":"bug","content":"闪退了","contact":"13800138000"})")
                                 << QByteArray(R"({"id":5})") << R"({"id":5})";
        // A null data gives an empty object instead of a failure.
        QTest::newRow("data null") << QVariant() << withoutContact << QByteArray(R"({"data":null,"code":0})") << "{}";
        // A data value that is present but not an object fails the call.
        QTest::newRow("data not an object") << QVariant() << withoutContact << QByteArray(R"({"data":"ok"})")
                                            << "Exception: 提交反馈失败: Exception: 服务器返回的数据格式错误: data 不是对象";
        QTest::newRow("array") << QVariant() << withoutContact << QByteArray("[]")
                               << "Exception: 提交反馈失败: Exception: 服务器返回的数据格式错误: 不是JSON对象";
    }

    void submitFeedback()
    {
        QFETCH(QVariant, contact);
        QFETCH(QByteArray, sentBody);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        TestSession session(server);
        signIn();
        server.on("POST", "/api/feedback", [answer](const RecordedRequest &) { return ScriptedResponse::json(200, answer); });
        QString got;
        try {
            // The arguments are contact, content and type, while the sent body lists type, content
            // and contact in that order.
            got = jsonText(await(ApiService::submitFeedback(contact.isValid() ? std::optional(contact.toString()) : std::nullopt,
                                                            QStringLiteral("闪退了"), QStringLiteral("bug"))));
        } catch (const Failure &f) {
            got = f.printable();
            QVERIFY(ConsoleCapture::contains(QStringLiteral("Error submitting feedback: Exception: ")));
        }
        QCOMPARE(got, result);
        const RecordedRequest sent = server.requestsTo("/api/feedback").constFirst();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, sentBody);
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token).toUtf8());
    }

    // Article calls send neither Authorization nor Content-Type even while signed in, and the
    // code/data envelope is unwrapped so that only data comes back.
    void articleRequestsCarryNoHeaders()
    {
        TestSession session(server);
        signIn();
        server.on("GET", "/api/index/articleList/", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"code":0,"msg":"ok","data":{"list":[],"total":0}})");
        });
        server.on("GET", "/api/index/articleInfo/", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"code":0,"data":{"info":{"id":9,"title":"如何添加农历生日"}}})");
        });
        QCOMPARE(jsonText(await(ApiService::getArticleList(2, 2))), QStringLiteral(R"({"list":[],"total":0})"));
        QCOMPARE(jsonText(await(ApiService::getArticleInfo(9))), QStringLiteral(R"({"id":9,"title":"如何添加农历生日"})"));
        const RecordedRequest list = server.requestsTo("/api/index/articleList/").constFirst();
        QCOMPARE(list.method, QByteArray("GET"));
        // The two arguments appear as id and page, and limit is fixed at 10.
        QCOMPARE(list.query, QByteArray("id=2&page=2&limit=10"));
        QVERIFY(!list.hasHeader("Authorization"));
        QVERIFY(!list.hasHeader("Content-Type"));
        const RecordedRequest info = server.requestsTo("/api/index/articleInfo/").constFirst();
        QCOMPARE(info.query, QByteArray("id=9"));
        QVERIFY(!info.hasHeader("Authorization"));
        QVERIFY(!info.hasHeader("Content-Type"));
    }

    // The article site is judged by its code field, not the HTTP status. Code must be numeric
    // zero, and 0.0 counts. Any other code fails with msg, or with a default text when msg is null
    // or missing. A body that is not JSON gets the content-site format error.
    void articleList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        const QString p = QStringLiteral("Exception: 获取教程列表失败: Exception: ");
        // A 500 whose body says code 0 still succeeds and returns data.
        QTest::newRow("status not read") << 500 << QByteArray("application/json") << QByteArray(R"({"code":0,"data":{"total":3}})") << R"({"total":3})";
        QTest::newRow("code 0.0") << 200 << QByteArray("application/json") << QByteArray(R"({"code":0.0,"data":{}})") << "{}";
        QTest::newRow("data null") << 200 << QByteArray("application/json") << QByteArray(R"({"code":0,"data":null})")
                                   << p + QStringLiteral("服务器返回的数据格式错误: data 不是对象");
        QTest::newRow("msg") << 200 << QByteArray("application/json") << QByteArray(R"({"code":1,"msg":"分类不存在"})") << p + QStringLiteral("分类不存在");
        // A null msg falls back to the default failure text, as a missing code does.
        QTest::newRow("msg null") << 200 << QByteArray("application/json") << QByteArray(R"({"code":500,"msg":null})") << p + QStringLiteral("获取教程列表失败");
        // A string "0" is not accepted as a numeric code.
        QTest::newRow("code as text") << 200 << QByteArray("application/json") << QByteArray(R"({"code":"0","data":{}})") << p + QStringLiteral("获取教程列表失败");
        QTest::newRow("no code") << 200 << QByteArray("application/json") << QByteArray(R"({"data":{}})") << p + QStringLiteral("获取教程列表失败");
        // A non-JSON page gets a format error specific to the content site instead of the generic
        // server one.
        QTest::newRow("error page") << 502 << QByteArray("text/html") << QByteArray("<h1>Bad Gateway</h1>") << p + QStringLiteral("内容站点返回的数据格式错误");
        QTest::newRow("array") << 200 << QByteArray("application/json") << QByteArray("[]") << p + QStringLiteral("服务器返回的数据格式错误: 不是JSON对象");
        QTest::newRow("json without charset is UTF-8") << 200 << QByteArray("application/json")
                                                       << QByteArray(R"({"code":0,"data":{"title":"农历"}})") << R"({"title":"农历"})";
        // The lone byte 0xE9 is not valid UTF-8; decoded as Latin-1 because the type names no
        // charset, it becomes é.
        QTest::newRow("other type without charset is Latin-1") << 200 << QByteArray("text/plain")
                                                               << QByteArray("{\"code\":0,\"data\":{\"t\":\"caf\xe9\"}}") << R"({"t":"café"})";
    }

    // No signIn is needed here, since article calls carry no session.
    void articleList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        TestSession session(server);
        server.on("GET", "/api/index/articleList/", [status, contentType, body](const RecordedRequest &) {
            // Built directly instead of with json(), so each row's content type is sent as given.
            return ScriptedResponse{status, body, contentType};
        });
        QString got;
        try {
            got = jsonText(await(ApiService::getArticleList(3, 1)));
        } catch (const Failure &f) {
            got = f.printable();
            QVERIFY(ConsoleCapture::contains(QStringLiteral("Error getting article list: Exception: ")));
        }
        QCOMPARE(got, result);
    }

    // info is unwrapped from data. A null or missing info gives {}. An info or data that is not an
    // object fails. A non-zero code uses msg or the default text.
    void articleInfo_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        const QString p = QStringLiteral("Exception: 获取教程详情失败: Exception: ");
        QTest::newRow("info") << QByteArray(R"({"code":0,"data":{"info":{"id":1}}})") << R"({"id":1})";
        QTest::newRow("info null") << QByteArray(R"({"code":0,"data":{"info":null}})") << "{}";
        QTest::newRow("no info") << QByteArray(R"({"code":0,"data":{}})") << "{}";
        QTest::newRow("info a text") << QByteArray(R"({"code":0,"data":{"info":"x"}})") << p + QStringLiteral("服务器返回的数据格式错误: info 不是对象");
        QTest::newRow("data null") << QByteArray(R"({"code":0,"data":null})") << p + QStringLiteral("服务器返回的数据格式错误: data 不是对象");
        QTest::newRow("msg") << QByteArray(R"({"code":404,"msg":"文章不存在"})") << p + QStringLiteral("文章不存在");
        QTest::newRow("no msg") << QByteArray(R"({"code":404})") << p + QStringLiteral("获取教程详情失败");
    }

    // The id 11 does not matter here; the route ignores the query.
    void articleInfo()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        TestSession session(server);
        server.on("GET", "/api/index/articleInfo/", [body](const RecordedRequest &) { return ScriptedResponse::json(200, body); });
        QString got;
        try {
            got = jsonText(await(ApiService::getArticleInfo(11)));
        } catch (const Failure &f) {
            got = f.printable();
            QVERIFY(ConsoleCapture::contains(QStringLiteral("Error getting article info: Exception: ")));
        }
        QCOMPARE(got, result);
    }
};

// Runs without a GUI application object; the moc include provides the Q_OBJECT code for a class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(ApiContentTest)
#include "tst_api_content.moc"
