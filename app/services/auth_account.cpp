// The account operations: sign-in, sign-up, SMS codes, password reset.
#include "auth_service.h"
#include "auth_parts.h"

#include "console.h"
#include "jwt_utils.h"

#include <QRegularExpression>

using namespace auth_parts;

namespace {

// Renders a bool as the text "true" or "false" for the console lines that report whether the
// expiry fields are present.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Matches exactly eleven digits: a leading 1, a second digit from 3 to 9, then nine more. For
// example, "13800000000" matches, while "12800000000" fails on its second digit. The pattern is
// built once, on first use, and shared by registerUser, sendSmsCode and resetPassword.
const QRegularExpression &phonePattern()
{
    static const QRegularExpression p(QStringLiteral("^1[3-9][0-9]{9}$"));
    return p;
}

// Anchored at both ends, so only a string of exactly six ASCII digits matches. The callers also
// test size() == 6 before matching.
const QRegularExpression &codePattern()
{
    static const QRegularExpression p(QStringLiteral("^[0-9]{6}$"));
    return p;
}

// Needs at least one ASCII letter and one ASCII digit anywhere in the text. "abcdefgh" fails and
// "abcd1234" passes; letters outside A–Z and a–z do not count.
bool hasLetterAndDigit(const QString &text)
{
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return text.contains(letter) && text.contains(digit);
}

// Logs the details of a network failure before postForMessage replaces it with a generic network
// message.
void logNetworkFailure(const Failure &f)
{
    console(QStringLiteral("网络错误详情: ") + f.message());
    console(QStringLiteral("网络错误URL: ") + f.uri());
}

} // namespace

// ---- account operations ----

QCoro::Task<LoginResponse> AuthService::login(QString username, QString password)
{
    // Only the console logs use this address; accountRequest builds the real URL from the same
    // path.
    const QString address = baseUrl() + QStringLiteral("/api/auth/login");
    try {
        // Every check throws Failure, so it reaches the catch below and is logged and wrapped like
        // a server failure. Only the username is trimmed; the password is sent exactly as given,
        // and the 50-character limit applies to the trimmed name.
        const QString trimmed = username.trimmed();
        if (trimmed.size() > 50)
            throw Failure(QStringLiteral("用户名长度不能超过50个字符"));
        if (password.size() > 50)
            throw Failure(QStringLiteral("密码长度不能超过50个字符"));
        // The apostrophe test covers only the username; the "<script>" test covers both fields.
        if (trimmed.contains(QLatin1Char('\'')))
            throw Failure(QStringLiteral("输入包含非法字符"));
        if (trimmed.contains(QStringLiteral("<script>")) || password.contains(QStringLiteral("<script>")))
            throw Failure(QStringLiteral("输入包含非法字符"));

        Json body = Json::object();
        body["username"] = toStd(trimmed);
        body["password"] = toStd(password);
        console(QStringLiteral("=== 登录请求详情 ==="));
        console(QStringLiteral("请求URL: ") + address);
        console(QStringLiteral("请求方法: POST"));
        console(QStringLiteral("请求头: {\"Content-Type\": \"application/json\"}"));
        console(QStringLiteral("请求体: ") + consoleBody(jsonText(body)));

        // accountRequest adds the JSON Content-Type header, the accountLimit time limit and this
        // timeout text.
        HttpRequest request = accountRequest(
            *this, "POST", QStringLiteral("/api/auth/login"), body, QStringLiteral("网络连接超时，请检查服务器是否运行"));
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        console(QStringLiteral("=== 登录响应详情 ==="));
        console(QStringLiteral("响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("响应头: ") + response.headersConsoleText());
        console(QStringLiteral("响应体: ") + bodyText(response));

        // The body is decoded before the status is tested. A non-JSON body therefore becomes a
        // Format failure even on an error status, while a JSON error answer yields its "message"
        // or the default text.
        const JsonDocument doc = decodeBody(response);
        const JsonValue data = doc.root();
        if (response.statusCode != 200)
            throw Failure(messageMember(data).value_or(QStringLiteral("登录失败")));
        if (!data.isObject())
            throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
        console(QStringLiteral("登录响应完整数据: ") + consoleBody(jsonText(data)));
        // Both spellings are looked up here only for logging. The lifetime choice below reads them
        // again through integerMember, which raises a Format failure on a non-integer value.
        const std::optional<JsonValue> expiresInValue = data.find("expiresIn");
        const std::optional<JsonValue> expires_inValue = data.find("expires_in");
        console(QStringLiteral("检查expiresIn字段是否存在: ") + boolText(expiresInValue.has_value()));
        console(QStringLiteral("检查expires_in字段是否存在: ") + boolText(expires_inValue.has_value()));
        if (expiresInValue)
            console(QStringLiteral("expiresIn字段值: ") + consoleBody(jsonText(*expiresInValue)));
        if (expires_inValue)
            console(QStringLiteral("expires_in字段值: ") + consoleBody(jsonText(*expires_inValue)));

        // A missing or null "token" fails with the server's message; a token that is not text
        // raises a Format failure.
        const auto tokenValue = textMember(data, "token");
        if (!tokenValue)
            throw Failure(messageMember(data).value_or(QStringLiteral("登录失败")));
        // The lifetime comes from the first available source: the expiry read from the JWT, then
        // "expiresIn", then "expires_in", and finally 86400 seconds. For example, a token the JWT
        // helper cannot read, with "expiresIn": 3600 in the answer, gives 3600 before clamping.
        qint64 lifetime = 86400;
        if (const auto fromJwt = JwtUtils::getExpiresInFromToken(*tokenValue)) {
            lifetime = *fromJwt;
            console(QStringLiteral("从JWT token解析的有效期: %1秒").arg(lifetime));
        } else if (const auto expiresIn = integerMember(data, "expiresIn")) {
            lifetime = *expiresIn;
        } else if (const auto expires_in = integerMember(data, "expires_in")) {
            lifetime = *expires_in;
        }
        lifetime = AuthToken::clampedLifetime(lifetime);
        console(QStringLiteral("最终使用的有效期: %1秒").arg(lifetime));

        // The one returned string serves as both access and refresh token. The type defaults to
        // "Bearer" when the answer has no "tokenType".
        const AuthToken token(*tokenValue, *tokenValue, textMember(data, "tokenType").value_or(QStringLiteral("Bearer")),
                              lifetime);
        // This session holds only the username and is saved first, so m_token already holds the
        // new token when getCurrentUserInfo runs. saveAuthState also advances m_restoreGeneration
        // and emits sessionChanged, so isLoggedIn is true during the look-up.
        User provisional;
        provisional.username = trimmed;
        provisional.email = QString();
        provisional.phone = QString();
        co_await saveAuthState(provisional, token);
        console(QStringLiteral("开始调用 GET /api/auth/me 接口获取用户信息"));
        const User user = co_await getCurrentUserInfo();
        console(QStringLiteral("通过 GET /api/auth/me 获取到的用户信息: ") + consoleBody(jsonText(user.toJson())));
        // The look-up may have renewed the token (a short lifetime, or another request's 401):
        // the newer token stays, not the one this sign-in began with.
        const AuthToken current = m_token && m_token->accessToken != token.accessToken ? *m_token : token;
        // The second save stores the full user in preferences and emits sessionChanged again.
        co_await saveAuthState(user, current);
        co_return LoginResponse{user, current};
    } catch (const Failure &f) {
        console(QStringLiteral("=== 登录异常详情 ==="));
        console(QStringLiteral("异常类型: ") + f.kindName());
        console(QStringLiteral("异常信息: ") + f.printable());
        // A Network failure also logs its URI and message.
        if (f.kind() == Failure::Kind::Network) {
            console(QStringLiteral("这是一个") + f.kindName());
            console(QStringLiteral("异常URI: ") + f.uri());
            console(QStringLiteral("异常消息: ") + f.message());
        }
        console(QStringLiteral("========================="));
        // Each Failure leaves with the sign-in prefix added by Failure::wrap. Exceptions of other
        // types are not caught here and pass through unchanged.
        throw Failure::wrap(QStringLiteral("登录失败: "), f);
    }
}

// registerUser validates every field locally before any request is sent. The trimmed username must
// be 3–20 characters, the password 8–20 characters with a letter and a digit, the phone must match
// phonePattern, and the code must be six digits.
QCoro::Task<LoginResponse> AuthService::registerUser(QString username, QString password, QString phoneNumber,
                                                     QString verificationCode)
{
    try {
        const QString trimmed = username.trimmed();
        if (trimmed.size() < 3 || trimmed.size() > 20)
            throw Failure(QStringLiteral("用户名长度应为3-20位"));
        if (password.size() < 8 || password.size() > 20)
            throw Failure(QStringLiteral("密码长度应为8-20位"));
        if (!hasLetterAndDigit(password))
            throw Failure(QStringLiteral("密码必须包含字母和数字"));
        if (!phonePattern().match(phoneNumber).hasMatch())
            throw Failure(QStringLiteral("请输入有效的手机号"));
        if (verificationCode.size() != 6 || !codePattern().match(verificationCode).hasMatch())
            throw Failure(QStringLiteral("请输入6位数字验证码"));

        Json body = Json::object();
        body["username"] = toStd(trimmed);
        body["password"] = toStd(password);
        body["phoneNumber"] = toStd(phoneNumber);
        body["verificationCode"] = toStd(verificationCode);
        HttpRequest request = accountRequest(
            *this, "POST", QStringLiteral("/api/auth/register-with-sms"), body, QStringLiteral("网络连接超时，请检查网络"));
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        const JsonDocument doc = decodeBody(response);
        const JsonValue data = doc.root();
        // A non-object answer throws std::runtime_error rather than Failure. It therefore reaches
        // the second catch and is reported with the generic retry-later text.
        if (!data.isObject())
            throw std::runtime_error("unexpected response shape");
        const auto message = messageMember(data);
        // Success needs both status 200 and this exact message. A 200 carrying any other message
        // fails with that message; an answer with no message compares unequal and fails with
        // "注册失败".
        if (response.statusCode != 200 || message != QStringLiteral("用户注册成功"))
            throw Failure(message.value_or(QStringLiteral("注册失败")));
        // The new account is then signed in with the untrimmed username, which login trims itself.
        // A login failure arrives already wrapped with the sign-in prefix and passes through the
        // Failure catch unchanged.
        co_return co_await login(username, password);
    } catch (const Failure &f) {
        console(QStringLiteral("Register error: ") + f.printable());
        // The original Failure is rethrown as is. Only the std::exception handler below replaces
        // the error, and it is tried second because Failure is caught first.
        throw;
    } catch (const std::exception &e) {
        console(QStringLiteral("Register error: ") + QString::fromUtf8(e.what()));
        throw Failure(QStringLiteral("注册失败，请稍后重试"));
    }
}

namespace {

// A POST whose 200 answer counts only with one exact "message"; sending an SMS code and
// resetting a password differ only in their texts.
struct MessageCall {
    // accountRequest appends this path to baseUrl().
    QString path;
    QString name;          // "短信接口", "密码重置接口"
    QString success;       // the one "message" that means it worked
    QString fallback;      // when the answer has no "message"
    QString errorLabel;    // console label of a failure
    QString retryLater;    // for an answer of an unexpected shape
};

// prepare() checks the input, logs, and yields the body; its failures take the same road.
QCoro::Task<void> postForMessage(const AuthService *auth, MessageCall call, std::function<Json()> prepare)
{
    try {
        // prepare runs inside the try, so its validation Failures are logged under errorLabel and
        // rethrown just like server failures, before any request is sent.
        const Json body = prepare();
        HttpRequest request = accountRequest(*auth, "POST", call.path, body, QStringLiteral("网络连接超时，请检查网络"));
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        console(call.name + QStringLiteral("响应状态码: %1").arg(response.statusCode));
        console(call.name + QStringLiteral("响应内容: ") + bodyText(response));
        const JsonDocument doc = decodeBody(response);
        const JsonValue data = doc.root();
        if (!data.isObject())
            throw std::runtime_error("unexpected response shape");
        // On status 200, the call succeeds only when "message" equals call.success. Any other
        // message, or none at all, throws. Every non-200 status throws with the server's message
        // or call.fallback.
        if (response.statusCode == 200) {
            console(call.name + QStringLiteral("响应数据: ") + consoleBody(jsonText(data)));
            const auto message = messageMember(data);
            if (message != call.success)
                throw Failure(message.value_or(call.fallback));
            co_return;
        }
        console(call.name + QStringLiteral("错误响应: ") + consoleBody(jsonText(data)));
        throw Failure(messageMember(data).value_or(call.fallback));
    } catch (const Failure &f) {
        console(call.errorLabel + f.printable());
        console(QStringLiteral("错误类型: ") + f.kindName());
        // The Network kind and URI are kept in the replacement, so callers can still tell network
        // errors apart. Other Failures are rethrown unchanged.
        if (f.kind() == Failure::Kind::Network) {
            logNetworkFailure(f);
            throw Failure(QStringLiteral("网络连接失败，请检查网络"), Failure::Kind::Network, f.uri());
        }
        throw;
    } catch (const std::exception &e) {
        console(call.errorLabel + QString::fromUtf8(e.what()));
        console(QStringLiteral("错误类型: unexpected"));
        throw Failure(call.retryLater);
    }
}

} // namespace

// The code is always requested with purpose "REGISTER". An invalid number throws inside prepare
// and is logged as an SMS error without any request being sent.
QCoro::Task<void> AuthService::sendSmsCode(QString phoneNumber)
{
    const MessageCall call{QStringLiteral("/api/auth/send-sms"), QStringLiteral("短信接口"),
                           QStringLiteral("验证码发送成功"), QStringLiteral("发送验证码失败"),
                           QStringLiteral("Send SMS error: "), QStringLiteral("发送验证码失败，请稍后重试")};
    // Built before the co_await: gcc 12 mishandles temporaries inside co_await expressions.
    std::function<Json()> prepare = [this, phoneNumber] {
        if (phoneNumber.size() != 11 || !phonePattern().match(phoneNumber).hasMatch())
            throw Failure(QStringLiteral("请输入有效的手机号"));
        console(QStringLiteral("开始发送短信验证码到手机号: ") + phoneNumber);
        console(QStringLiteral("请求URL: ") + baseUrl() + QStringLiteral("/api/auth/send-sms"));
        Json body = Json::object();
        body["phoneNumber"] = toStd(phoneNumber);
        body["purpose"] = "REGISTER";
        return body;
    };
    co_await postForMessage(this, call, std::move(prepare));
}

// Only a lower bound of 8 applies to the new password here. Unlike registerUser, there is no upper
// bound and no letter-and-digit rule.
QCoro::Task<void> AuthService::resetPassword(QString phoneNumber, QString verificationCode, QString newPassword)
{
    const MessageCall call{QStringLiteral("/api/auth/reset-password"), QStringLiteral("密码重置接口"),
                           QStringLiteral("密码重置成功"), QStringLiteral("密码重置失败"),
                           QStringLiteral("Reset password error: "), QStringLiteral("密码重置失败，请稍后重试")};
    std::function<Json()> prepare = [this, phoneNumber, verificationCode, newPassword] {
        if (phoneNumber.size() != 11 || !phonePattern().match(phoneNumber).hasMatch())
            throw Failure(QStringLiteral("请输入有效的手机号"));
        if (verificationCode.size() != 6 || !codePattern().match(verificationCode).hasMatch())
            throw Failure(QStringLiteral("请输入6位数字验证码"));
        if (newPassword.size() < 8)
            throw Failure(QStringLiteral("密码长度至少8位"));
        console(QStringLiteral("开始重置密码，手机号: ") + phoneNumber);
        console(QStringLiteral("请求URL: ") + baseUrl() + QStringLiteral("/api/auth/reset-password"));
        // Only the length of the new password reaches the console, never its text.
        console(QStringLiteral("新密码长度: %1").arg(newPassword.size()));
        Json body = Json::object();
        body["phoneNumber"] = toStd(phoneNumber);
        body["verificationCode"] = toStd(verificationCode);
        body["newPassword"] = toStd(newPassword);
        return body;
    };
    co_await postForMessage(this, call, std::move(prepare));
}

// An id of 0, which idMember gives when neither "id" nor "userId" is present, counts as invalid,
// and the kept user stays. Errors derived from std::exception are logged and swallowed, and the
// existing user (possibly none) is returned. Storing a fresh user here emits no sessionChanged.
QCoro::Task<std::optional<User>> AuthService::refreshUserInfo()
{
    try {
        const User user = co_await getCurrentUserInfo();
        if (user.id != 0) {
            m_currentUser = user;
            co_return user;
        }
        console(QStringLiteral("API返回的用户ID无效，保留现有用户信息"));
    } catch (const std::exception &e) {
        console(QStringLiteral("刷新用户信息失败: ") + QString::fromUtf8(e.what()));
    }
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return, which would empty
    // the kept user.
    co_return std::optional<User>(m_currentUser);
}

// Does nothing when no user is held. The change stays in memory only, since preferences are
// written only by the next saveAuthState.
void AuthService::updateCurrentUser(const std::optional<QString> &email, const QString &username)
{
    if (!m_currentUser)
        return;
    m_currentUser = m_currentUser->copyWith(username, email);
    Q_EMIT sessionChanged();
}
