// Sign-in, sign-up, SMS codes, password reset and the current-user look-ups, over real sockets.
#include "auth_service.h"
#include "console_capture.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QTcpServer>
#include <QTest>

// Tests the account operations of the auth service against a scripted local HTTP server: sign-in,
// sign-up, SMS codes, password reset, and refreshing or editing the current user. Each test opens
// a TestSession bound to the shared ScriptedServer, registers canned answers per path, drives the
// service through the await or failureOf helpers, and then checks the recorded requests, the
// resulting user or token, and the captured console output. The init slot resets the server and
// the console capture before every test and data row, so request counts and log checks only see
// the current case. Validation cases assert that no request was sent at all.
class AccountOperationsTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;

    // Registers a fixed JSON answer for the login endpoint; the lambda captures body and status by
    // value, so the reply stays valid after the caller's arguments are gone.
    void answerLogin(const QByteArray &body, int status = 200)
    {
        server.on("POST", "/api/auth/login", [body, status](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
    }
    void answerMe(const QByteArray &body, int status = 200)
    {
        server.on("GET", "/api/auth/me", [body, status](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
    }
    // Builds a login reply holding the token; extra is pasted in raw after the token field, so it
    // must start with a comma, e.g. extra ",\"expiresIn\":60" gives {"token":"T","expiresIn":60}.
    static QByteArray loginBody(const QString &token, const QString &extra = {})
    {
        return QStringLiteral(R"({"token":"%1"%2})").arg(token, extra).toUtf8();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run; the per-test clear in init relies on it being in
        // place.
        ConsoleCapture::install();
    }

    void init()
    {
        // Drops earlier handlers and recorded requests so counts such as requests().size() start
        // from zero for each row.
        server.reset();
        ConsoleCapture::clear();
    }

    void loginChecks_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // Holds the expected inner message; the service wraps it after the login prefix, as
        // compared in loginChecks.
        QTest::addColumn<QString>("failure"); // empty: the request is sent
        const QString ok = QStringLiteral("Passw0rd");
        QTest::newRow("51-character username") << QString(51, QLatin1Char('u')) << ok << "用户名长度不能超过50个字符";
        QTest::newRow("50-character username") << QString(50, QLatin1Char('u')) << ok << "";
        // Two leading blanks plus 50 letters plus one trailing blank is 53 characters raw but 50
        // after trimming, so the 50-character limit is applied to the trimmed name.
        QTest::newRow("blanks trimmed before counting") << QStringLiteral("  ") + QString(50, QLatin1Char('u')) + QStringLiteral(" ") << ok << "";
        QTest::newRow("51-character password") << QStringLiteral("alice") << QString(51, QLatin1Char('p')) << "密码长度不能超过50个字符";
        QTest::newRow("50-character password") << QStringLiteral("alice") << QString(50, QLatin1Char('p')) << "";
        QTest::newRow("apostrophe in username") << QStringLiteral("o'neil") << ok << "输入包含非法字符";
        QTest::newRow("script in username") << QStringLiteral("a<script>") << ok << "输入包含非法字符";
        QTest::newRow("script in password") << QStringLiteral("alice") << QStringLiteral("x<script>y") << "输入包含非法字符";
        // The script check is case-sensitive: the lower-case tag is refused, the upper-case one
        // passes.
        QTest::newRow("upper-case script is allowed") << QStringLiteral("alice") << QStringLiteral("x<SCRIPT>y") << "";
        // The apostrophe is refused in the username row above but accepted in the password.
        QTest::newRow("apostrophe in password is allowed") << QStringLiteral("alice") << QStringLiteral("it's0k") << "";
    }

    void loginChecks()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, failure);
        TestSession session(server);
        // Every row that passes validation gets this 401 answer, so reaching the server shows up
        // as the backend message rather than a local one.
        answerLogin(R"({"message":"用户名或密码错误"})", 401);
        const QString got = failureOf(Services::auth().login(username, password));
        if (failure.isEmpty()) {
            // A valid input must produce exactly one login request, with no retry after the 401.
            QCOMPARE(server.requestsTo("/api/auth/login").size(), 1);
            QCOMPARE(got, QStringLiteral("Exception: 登录失败: Exception: 用户名或密码错误"));
        } else {
            QCOMPARE(got, QStringLiteral("Exception: 登录失败: Exception: ") + failure);
            // A local rejection must not contact the server at all.
            QCOMPARE(server.requests().size(), 0);
        }
    }

    void loginSendsTrimmedNameAndExactPassword()
    {
        TestSession session(server);
        const QString token = makeJwt(R"({"userId":7,"iat":1700000000,"exp":1700003600})");
        answerLogin(loginBody(token));
        answerMe(R"({"id":7,"username":"alice","email":"a@example.com","phone":"13800138000"})");
        // The name has blanks around it and the password has blanks inside and around it, to show
        // which field is trimmed.
        const LoginResponse response = await(Services::auth().login(QStringLiteral("  alice "), QStringLiteral(" pass word1 ")));
        const RecordedRequest sent = server.requestsTo("/api/auth/login").constFirst();
        // Only the username is trimmed; the password is sent byte for byte, blanks included.
        QCOMPARE(sent.body, QByteArray(R"({"username":"alice","password":" pass word1 "})"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // The login call itself carries no Authorization header; only the follow-up user request
        // does, as checked below.
        QVERIFY(!sent.hasHeader("Authorization"));
        QCOMPARE(response.user.id, 7);
        QCOMPARE(response.user.email, std::optional<QString>(QStringLiteral("a@example.com")));
        // The user request after login authenticates with the freshly returned token in Bearer
        // form.
        QCOMPARE(server.requestsTo("/api/auth/me").constFirst().header("Authorization"), ("Bearer " + token).toUtf8());
        // The logged request body masks the password, and the logged headers mask the token, while
        // the real values never appear anywhere in the output.
        QVERIFY(ConsoleCapture::contains(QStringLiteral(R"(请求体: {"username":"alice","password":"***"})")));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("请求头: Authorization: Bearer ***")));
        QVERIFY(!ConsoleCapture::contains(token));
        QVERIFY(!ConsoleCapture::contains(QStringLiteral("pass word1")));
    }

    void loginLifetimePrecedence_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<qint64>("lifetime");
        QTest::addColumn<QString>("tokenType");
        const QString withExp = makeJwt(R"({"userId":7,"iat":1700000000,"exp":1700007200})");
        const QString noExp = makeJwt(R"({"userId":7})");
        // The token's exp minus iat is 1700007200 - 1700000000 = 7200, which beats the explicit
        // expiresIn of 60.
        QTest::newRow("jwt wins over expiresIn") << withExp << QStringLiteral(R"(,"expiresIn":60)") << 7200LL << "Bearer";
        // With no exp claim, expiresIn (1800) is preferred over expires_in (60) when both are
        // present.
        QTest::newRow("expiresIn") << noExp << QStringLiteral(R"(,"expiresIn":1800,"expires_in":60)") << 1800LL << "Bearer";
        QTest::newRow("expires_in") << noExp << QStringLiteral(R"(,"expires_in":5400)") << 5400LL << "Bearer";
        // Without any lifetime source the service falls back to 86400 seconds, one day.
        QTest::newRow("one day by default") << noExp << QString() << 86400LL << "Bearer";
        QTest::newRow("token type from the answer") << noExp << QStringLiteral(R"(,"tokenType":"Token")") << 86400LL << "Token";
    }

    void loginLifetimePrecedence()
    {
        QFETCH(QString, token);
        QFETCH(QString, extra);
        QFETCH(qint64, lifetime);
        QFETCH(QString, tokenType);
        TestSession session(server);
        answerLogin(loginBody(token, extra));
        answerMe(R"({"id":7,"username":"alice"})");
        const LoginResponse response = await(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        QCOMPARE(response.token.expiresIn, lifetime);
        QCOMPARE(response.token.tokenType, tokenType);
        // The refresh token is expected to equal the access token itself.
        QCOMPARE(response.token.refreshToken, token);
        // The persisted token entry in the secure store must carry the same lifetime as the
        // in-memory one.
        QVERIFY(session.secureStore->m_entries.value(QStringLiteral("token")).contains(QStringLiteral("\"expiresIn\":%1").arg(lifetime)));
    }

    void loginSurvivesAFailingMe()
    {
        TestSession session(server);
        answerLogin(loginBody(makeJwt(R"({"userId":31})")));
        // A 500 from the user request must not fail the sign-in as a whole.
        answerMe(R"({"message":"服务器错误"})", 500);
        const LoginResponse response = await(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        // With the user request failed, the id comes from the token's userId claim and the
        // username stays empty, yet the session counts as logged in.
        QCOMPARE(response.user.id, 31);
        QCOMPARE(response.user.username, QString());
        QVERIFY(Services::auth().isLoggedIn());
    }

    void largeJwtIdIsLookedUpByName()
    {
        TestSession session(server);
        // The claimed userId is larger than the 32-bit signed maximum of 2147483647; the expected
        // id 12 comes from the name look-up, not from the token.
        answerLogin(loginBody(makeJwt(R"({"userId":13800138000})")));
        answerMe("", 500);
        server.on("GET", "/api/user/findByUsername", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"id":12,"username":"张三","email":"z@example.com","phone":"13800138000"})");
        });
        const LoginResponse response = await(Services::auth().login(QStringLiteral("张三"), TestSecrets::password));
        QCOMPARE(response.user.id, 12);
        // The non-ASCII username is sent as percent-encoded UTF-8 in the query string.
        QCOMPARE(server.requestsTo("/api/user/findByUsername").constFirst().query,
                 QByteArray("username=%E5%BC%A0%E4%B8%89"));
    }

    void loginFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("backend message") << 401 << QByteArray(R"({"message":"用户名或密码错误"})") << "Exception: 登录失败: Exception: 用户名或密码错误";
        QTest::newRow("no message") << 500 << QByteArray("{}") << "Exception: 登录失败: Exception: 登录失败";
        // A body that is not JSON yields the format-error message whatever the status.
        QTest::newRow("not json") << 502 << QByteArray("<html>") << "Exception: 登录失败: Exception: 服务器返回的数据格式错误";
        // A 200 with no token falls back to the generic login failure text, while a token of the
        // wrong type or an array body is reported as a format error.
        QTest::newRow("200 without token") << 200 << QByteArray("{}") << "Exception: 登录失败: Exception: 登录失败";
        QTest::newRow("200 token a number") << 200 << QByteArray(R"({"token":5})") << "Exception: 登录失败: Exception: 服务器返回的数据格式错误";
        QTest::newRow("200 array") << 200 << QByteArray("[]") << "Exception: 登录失败: Exception: 服务器返回的数据格式错误";
    }

    void loginFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        TestSession session(server);
        answerLogin(body, status);
        QCOMPARE(failureOf(Services::auth().login(QStringLiteral("alice"), TestSecrets::password)), expected);
        // None of these failures may leave a signed-in state behind.
        QVERIFY(!Services::auth().isLoggedIn());
    }

    void loginTimeLimitDiffersFromRefusedConnection()
    {
        {
            AuthService::Timings timings = quickTimings();
            // Shortens the account call limit to 300 ms so the hanging handler trips the timeout
            // quickly.
            timings.accountLimit = std::chrono::milliseconds(300);
            TestSession session(server, true, timings);
            server.on("POST", "/api/auth/login", [](const RecordedRequest &) { return ScriptedResponse::hang(); });
            QCOMPARE(failureOf(Services::auth().login(QStringLiteral("alice"), TestSecrets::password)),
                     QStringLiteral("Exception: 登录失败: Exception: 网络连接超时，请检查服务器是否运行"));
            // The timeout happens after one request reaches the server, with no second attempt.
            QCOMPARE(server.requestsTo("/api/auth/login").size(), 1);
        }

        // Listening on port 0 picks a free port, and closing it right away leaves an address that
        // refuses connections, which separates a refused connection from a timeout.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        // Both origins point at the closed port, and an in-memory secure store replaces the real
        // one.
        TestSession session({origin, origin}, std::make_shared<MemorySecureStore>());
        const QString refused = failureOf(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        const QString sms = failureOf(Services::auth().sendSmsCode(QStringLiteral("13800138000")));
        QCOMPARE(refused, QStringLiteral("Exception: 登录失败: Exception: 无法连接到服务器"));
        // The console notes that the failure was classified as a network failure.
        QVERIFY(ConsoleCapture::contains(QStringLiteral("这是一个NetworkFailure")));
        // The SMS call reports the same refusal with its own wording and without the login prefix.
        QCOMPARE(sms, QStringLiteral("Exception: 网络连接失败，请检查网络"));
    }

    void registerChecks_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("failure");
        const QString pw = QStringLiteral("abcd1234");
        const QString phone = QStringLiteral("13800138000");
        const QString code = QStringLiteral("123456");
        QTest::newRow("2-character username") << QStringLiteral("ab") << pw << phone << code << "用户名长度应为3-20位";
        QTest::newRow("21-character username") << QString(21, QLatin1Char('a')) << pw << phone << code << "用户名长度应为3-20位";
        QTest::newRow("7-character password") << QStringLiteral("alice") << QStringLiteral("abc1234") << phone << code << "密码长度应为8-20位";
        QTest::newRow("21-character password") << QStringLiteral("alice") << QStringLiteral("abc1234567890123456789") << phone << code << "密码长度应为8-20位";
        QTest::newRow("letters only") << QStringLiteral("alice") << QStringLiteral("abcdefgh") << phone << code << "密码必须包含字母和数字";
        QTest::newRow("digits only") << QStringLiteral("alice") << QStringLiteral("12345678") << phone << code << "密码必须包含字母和数字";
        // Eleven digits starting with 1 but with 2 as the second digit is still refused.
        QTest::newRow("phone second digit 2") << QStringLiteral("alice") << pw << QStringLiteral("12800138000") << code << "请输入有效的手机号";
        QTest::newRow("phone 10 digits") << QStringLiteral("alice") << pw << QStringLiteral("1380013800") << code << "请输入有效的手机号";
        // Full-width digits are refused, so the phone check expects ASCII digits.
        QTest::newRow("phone full-width digits") << QStringLiteral("alice") << pw << QStringLiteral("１３８００１３８０００") << code << "请输入有效的手机号";
        QTest::newRow("5-digit code") << QStringLiteral("alice") << pw << phone << QStringLiteral("12345") << "请输入6位数字验证码";
        // The code must be exactly six ASCII digits; a letter in the sixth place fails like a
        // short code.
        QTest::newRow("code with letter") << QStringLiteral("alice") << pw << phone << QStringLiteral("12345a") << "请输入6位数字验证码";
    }

    void registerChecks()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, failure);
        TestSession session(server);
        QCOMPARE(failureOf(Services::auth().registerUser(username, password, phone, code)),
                 QStringLiteral("Exception: ") + failure);
        // Every validation failure is raised before any request is made.
        QCOMPARE(server.requests().size(), 0);
    }

    void registerSignsInOnlyOnTheSuccessMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        // Only this exact success message leads to an automatic sign-in; any other 200 message is
        // surfaced as the error.
        QTest::newRow("success") << 200 << QByteArray(R"({"message":"用户注册成功"})") << "";
        QTest::newRow("200 other message") << 200 << QByteArray(R"({"message":"验证码错误"})") << "Exception: 验证码错误";
        QTest::newRow("200 without message") << 200 << QByteArray("{}") << "Exception: 注册失败";
        QTest::newRow("400 message") << 400 << QByteArray(R"({"message":"手机号已注册"})") << "Exception: 手机号已注册";
        // A JSON array instead of an object gets the retry-later text, unlike non-JSON, which gets
        // the format error.
        QTest::newRow("unexpected shape") << 200 << QByteArray("[]") << "Exception: 注册失败，请稍后重试";
        QTest::newRow("not json") << 500 << QByteArray("oops") << "Exception: 服务器返回的数据格式错误";
    }

    void registerSignsInOnlyOnTheSuccessMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        TestSession session(server);
        // The registration handler is set alongside login and user answers, so a successful
        // registration can complete its sign-in.
        server.on("POST", "/api/auth/register-with-sms", [status, body](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
        answerLogin(loginBody(makeJwt(R"({"userId":8})")));
        answerMe(R"({"id":8,"username":"newbie"})");
        const QString got = failureOf(Services::auth().registerUser(QStringLiteral(" newbie "), TestSecrets::password,
                                                                            QStringLiteral("13900139000"), TestSecrets::code));
        QCOMPARE(got, failure);
        // The body uses the trimmed username, the password as given, and the field names
        // phoneNumber and verificationCode.
        QCOMPARE(server.requestsTo("/api/auth/register-with-sms").constFirst().body,
                 QStringLiteral(R"({"username":"newbie","password":"%1","phoneNumber":"13900139000","verificationCode":"%2"})")
                     .arg(TestSecrets::password, TestSecrets::code).toUtf8());
        // An empty failure marks the success row: exactly one follow-up login request and a
        // signed-in session; otherwise no login and no session.
        QCOMPARE(server.requestsTo("/api/auth/login").size(), failure.isEmpty() ? 1 : 0);
        QCOMPARE(Services::auth().isLoggedIn(), failure.isEmpty());
    }

    void smsCode_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        const QString phone = QStringLiteral("13800138000");
        QTest::newRow("sent") << phone << 200 << QByteArray(R"({"message":"验证码发送成功"})") << "";
        // Rows with an empty body are local validation failures, which the test below uses to
        // expect zero requests.
        QTest::newRow("second digit 2") << QStringLiteral("12800138000") << 200 << QByteArray() << "Exception: 请输入有效的手机号";
        QTest::newRow("12 digits") << QStringLiteral("138001380001") << 200 << QByteArray() << "Exception: 请输入有效的手机号";
        QTest::newRow("200 other message") << phone << 200 << QByteArray(R"({"message":"发送太频繁"})") << "Exception: 发送太频繁";
        QTest::newRow("429 message") << phone << 429 << QByteArray(R"({"message":"请60秒后再试"})") << "Exception: 请60秒后再试";
        QTest::newRow("400 no message") << phone << 400 << QByteArray("{}") << "Exception: 发送验证码失败";
        // A 200 whose body is an array is treated as an unexpected shape with the retry-later
        // message.
        QTest::newRow("array") << phone << 200 << QByteArray("[1]") << "Exception: 发送验证码失败，请稍后重试";
    }

    void smsCode()
    {
        QFETCH(QString, phone);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        TestSession session(server);
        server.on("POST", "/api/auth/send-sms", [status, body](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
        QCOMPARE(failureOf(Services::auth().sendSmsCode(phone)), failure);
        if (body.isEmpty()) {
            QCOMPARE(server.requests().size(), 0);
        } else {
            // Every SMS request sent from this path names REGISTER as its purpose.
            QCOMPARE(server.requests().constFirst().body,
                     QStringLiteral(R"({"phoneNumber":"%1","purpose":"REGISTER"})").arg(phone).toUtf8());
        }
    }

    void resetPassword_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        const QString phone = QStringLiteral("13800138000");
        const QByteArray ok = R"({"message":"密码重置成功"})";
        QTest::newRow("reset") << phone << TestSecrets::code << TestSecrets::newPassword << ok << "";
        QTest::newRow("blanks are part of the password") << phone << TestSecrets::code << QStringLiteral(" abc defg ") << ok << "";
        // A password of 7 characters is refused before any request, while the rows around it show
        // the only length rule is a minimum of 8.
        QTest::newRow("7-character password") << phone << TestSecrets::code << QStringLiteral("abc1234") << QByteArray() << "Exception: 密码长度至少8位";
        // Sixty digits are accepted, so reset has neither the 20-character cap nor the
        // letter-and-digit rule used by registration.
        QTest::newRow("no upper limit or letter rule") << phone << TestSecrets::code << QString(60, QLatin1Char('9')) << ok << "";
        QTest::newRow("5-digit code before the password") << phone << QStringLiteral("12345") << QStringLiteral("Sh0rt#pw") << QByteArray() << "Exception: 请输入6位数字验证码";
        // The phone, code and password rows show the phone is checked before the code: the code
        // "1" is invalid too, but the phone message wins.
        QTest::newRow("bad phone first") << QStringLiteral("23800138000") << QStringLiteral("1") << QStringLiteral("Zq9#unseen") << QByteArray() << "Exception: 请输入有效的手机号";
        QTest::newRow("wrong code") << phone << TestSecrets::code << TestSecrets::newPassword << QByteArray(R"({"message":"验证码错误"})") << "Exception: 验证码错误";
    }

    void resetPassword()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        TestSession session(server);
        // Always answers 200, so the outcome depends only on the message in the body.
        server.on("POST", "/api/auth/reset-password", [body](const RecordedRequest &) { return ScriptedResponse::json(200, body); });
        QCOMPARE(failureOf(Services::auth().resetPassword(phone, code, password)), failure);
        if (body.isEmpty()) {
            QCOMPARE(server.requests().size(), 0);
        } else {
            QCOMPARE(server.requests().constFirst().body,
                     QStringLiteral(R"({"phoneNumber":"%1","verificationCode":"%2","newPassword":"%3"})").arg(phone, code, password).toUtf8());
            // The service logs the new password's length, not its content.
            QVERIFY(ConsoleCapture::contains(QStringLiteral("新密码长度: %1").arg(password.size())));
        }
        // Checked for every row, including those rejected locally.
        QVERIFY(!ConsoleCapture::contains(password));
    }

    void refreshUserInfoKeepsTheUserWhenTheIdIsUnknown()
    {
        TestSession session(server);
        // The token has no userId claim, so later id resolution cannot fall back on it.
        answerLogin(loginBody(makeJwt(R"({"iat":1})")));
        answerMe(R"({"id":7,"username":"alice"})");
        await(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        // Clears the login-time handlers and requests before scripting the refresh answers.
        server.reset();
        // No id from the backend, none in the token, and the look-up by name fails.
        answerMe(R"({"id":0,"username":"x"})");
        server.on("GET", "/api/user/findByUsername", [](const RecordedRequest &) { return ScriptedResponse::json(404, "{}"); });
        const auto user = await(Services::auth().refreshUserInfo());
        // With every id source failing, the refresh still returns the previously known user
        // unchanged, neither the new username nor id 0.
        QVERIFY(user);
        QCOMPARE(user->id, 7);
        QCOMPARE(user->username, QStringLiteral("alice"));

        // Once the backend returns a real id, the refreshed user replaces the current one.
        answerMe(R"({"id":9,"username":"alice2"})");
        QCOMPARE(await(Services::auth().refreshUserInfo())->id, 9);
        QCOMPARE(Services::auth().currentUser()->id, 9);
    }

    void updateCurrentUserChangesMemoryOnly()
    {
        TestSession session(server);
        answerLogin(loginBody(makeJwt(R"({"userId":7})")));
        answerMe(R"({"id":7,"username":"alice","email":"a@example.com"})");
        await(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
        // Snapshot of the persisted user record taken right after login, to compare after the
        // in-memory edit.
        const QString stored = *session.preferences->getString(QStringLiteral("user"));
        // Passing nullopt for the first field leaves the email as it was, while the username is
        // replaced.
        Services::auth().updateCurrentUser(std::nullopt, QStringLiteral("alicia"));
        QCOMPARE(Services::auth().currentUser()->username, QStringLiteral("alicia"));
        QCOMPARE(Services::auth().currentUser()->email, std::optional<QString>(QStringLiteral("a@example.com")));
        // The stored record is unchanged, so the edit touches memory only.
        QCOMPARE(*session.preferences->getString(QStringLiteral("user")), stored);
    }
};

// Runs the tests without a GUI application object; the event loop still serves the sockets.
QTEST_GUILESS_MAIN(AccountOperationsTest)
#include "tst_account_operations.moc"
