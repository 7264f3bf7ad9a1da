#include "auth_service.h"

#include "clock.h"
#include "console.h"
#include "date_time_text.h"
#include "failure.h"
#include "json.h"
#include "jwt_utils.h"
#include "navigator.h"
#include "preferences.h"
#include "secure_store.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

const QString kUserKey = QStringLiteral("user");
const QString kTokenKey = QStringLiteral("token");
constexpr auto kAccountLimit = 10s;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Decodes a response body; a body that is not JSON is a Format failure.
Json decodeBody(const HttpResponse &response)
{
    QString reason;
    auto json = parseJson(response.text(), &reason);
    if (!json)
        throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
    return *json;
}

QString bodyText(const HttpResponse &response)
{
    return maskSecrets(response.text());
}

QString headersText(const HttpResponse &response)
{
    QStringList parts;
    for (const auto &[name, value] : response.headers)
        parts << QString::fromLatin1(name).toLower() + QStringLiteral(": ") + QString::fromLatin1(value);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

std::optional<QString> textMember(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
    return fromStd(it->get<std::string>());
}

// "id", else "userId", else 0; an id that is not an integer is a Format failure.
qint64 idMember(const Json &json)
{
    for (const char *key : {"id", "userId"}) {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null())
            continue;
        if (!it->is_number_integer())
            throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
        return it->get<qint64>();
    }
    return 0;
}

std::optional<qint64> integerMember(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
    return it->get<qint64>();
}

const QRegularExpression &phonePattern()
{
    static const QRegularExpression p(QStringLiteral("^1[3-9][0-9]{9}$"));
    return p;
}

const QRegularExpression &codePattern()
{
    static const QRegularExpression p(QStringLiteral("^[0-9]{6}$"));
    return p;
}

bool hasLetterAndDigit(const QString &text)
{
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return text.contains(letter) && text.contains(digit);
}

HttpRequest accountRequest(QByteArray method, const QString &path, std::optional<Json> body, QString timeoutMessage,
                           HeaderMap headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}})
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(AuthService::baseUrl() + path);
    request.headers = std::move(headers);
    if (body)
        request.body = jsonBytes(*body);
    request.limit = kAccountLimit;
    request.timeoutMessage = std::move(timeoutMessage);
    return request;
}

void logNetworkFailure(const Failure &f)
{
    console(QStringLiteral("网络错误详情: ") + f.message());
    console(QStringLiteral("网络错误URL: ") + f.uri());
}

} // namespace

QPointer<Navigator> &authNavigatorKey()
{
    static QPointer<Navigator> key;
    return key;
}

AuthService &AuthService::instance()
{
    static AuthService *instance = new AuthService;
    return *instance;
}

AuthService::AuthService() = default;

namespace {
QString &backendOrigin()
{
    static QString origin = QStringLiteral(MIRELUNE_BACKEND_URL);
    return origin;
}
QString &contentOrigin()
{
    static QString origin = QStringLiteral(MIRELUNE_CONTENT_URL);
    return origin;
}
} // namespace

QString AuthService::baseUrl()
{
    return backendOrigin();
}

QString AuthService::contentUrl()
{
    return contentOrigin();
}

void AuthService::setOrigins(const QString &backend, const QString &content)
{
    backendOrigin() = backend;
    contentOrigin() = content;
}

void AuthService::setStorage(SharedPreferencesPlugin *preferences, std::shared_ptr<SecureStore> secureStore)
{
    m_preferences = preferences;
    m_secureStore = std::move(secureStore);
}

SharedPreferencesPlugin &AuthService::preferences()
{
    if (m_preferences)
        return *m_preferences;
    if (!m_ownPreferences)
        m_ownPreferences = std::make_unique<SharedPreferencesPlugin>();
    return *m_ownPreferences;
}

void AuthService::resetForTest()
{
    m_currentUser.reset();
    m_token.reset();
    m_tokenSavedAt.reset();
    m_isRefreshing = false;
    m_listeners.clear();
    m_sessionOnlyNoticeGiven = false;
}

// ---- persistence ----

QCoro::Task<std::optional<QString>> AuthService::readStoredToken()
{
    if (!m_secureStore)
        m_secureStore = std::make_shared<KeychainStore>();
    const std::optional<QString> plain = preferences().getString(kTokenKey);
    const SecureStore::ReadResult stored = co_await m_secureStore->read(kTokenKey);
    if (plain) {
        // An older plain entry moves into the credential store and leaves the plain file.
        const bool moved = stored.available && co_await m_secureStore->write(kTokenKey, *plain);
        preferences().remove(kTokenKey);
        if (!moved && !m_sessionOnlyNoticeGiven) {
            m_sessionOnlyNoticeGiven = true;
            console(QStringLiteral("无法访问系统凭据存储，登录令牌只保留在本次运行的内存中"));
        }
        co_return plain;
    }
    if (!stored.available && !m_sessionOnlyNoticeGiven) {
        m_sessionOnlyNoticeGiven = true;
        console(QStringLiteral("无法访问系统凭据存储，登录令牌只保留在本次运行的内存中"));
    }
    co_return stored.value;
}

QCoro::Task<void> AuthService::writeStoredToken(const QString &value)
{
    if (!m_secureStore)
        m_secureStore = std::make_shared<KeychainStore>();
    const bool written = co_await m_secureStore->write(kTokenKey, value);
    if (!written && !m_sessionOnlyNoticeGiven) {
        m_sessionOnlyNoticeGiven = true;
        console(QStringLiteral("无法访问系统凭据存储，登录令牌只保留在本次运行的内存中"));
    }
}

QCoro::Task<void> AuthService::removeStoredEntries()
{
    if (!m_secureStore)
        m_secureStore = std::make_shared<KeychainStore>();
    preferences().remove(kUserKey);
    preferences().remove(kTokenKey);
    co_await m_secureStore->remove(kTokenKey);
}

QCoro::Task<void> AuthService::initialize()
{
    co_await loadAuthState();
}

QCoro::Task<void> AuthService::loadAuthState()
{
    // Without a stored user there is nothing to restore; the credential store (a D-Bus round
    // trip) is not asked, which keeps a signed-out start quick.
    const std::optional<QString> userText = preferences().getString(kUserKey);
    if (!userText) {
        if (preferences().getString(kTokenKey))
            co_await readStoredToken(); // still moves an old plain token out of the file
        co_return;
    }
    const std::optional<QString> tokenText = co_await readStoredToken();
    if (!tokenText)
        co_return;
    bool damaged = false;
    try {
        const auto userJson = parseJson(*userText);
        if (!userJson)
            throw Failure(QStringLiteral("保存的用户信息不是有效的JSON"), Failure::Kind::Format);
        m_currentUser = User::fromJson(*userJson);

        const auto tokenJson = parseJson(*tokenText);
        if (!tokenJson || !tokenJson->is_object())
            throw Failure(QStringLiteral("保存的令牌不是有效的JSON对象"), Failure::Kind::Format);
        const auto access = textMember(*tokenJson, "accessToken");
        const auto refresh = textMember(*tokenJson, "refreshToken");
        const auto type = textMember(*tokenJson, "tokenType");
        const auto lifetime = integerMember(*tokenJson, "expiresIn");
        if (!access || !refresh || !type || !lifetime)
            throw Failure(QStringLiteral("保存的令牌缺少必要字段"), Failure::Kind::Format);
        m_token = AuthToken(*access, *refresh, *type, *lifetime);
        if (tokenJson->contains("createdAt")) {
            const Json &saved = (*tokenJson)["createdAt"];
            m_tokenSavedAt = saved.is_string() ? parseIsoDateTime(fromStd(saved.get<std::string>())) : std::nullopt;
        }
    } catch (const Failure &f) {
        console(QStringLiteral("Failed to load auth state: ") + f.printable());
        damaged = true;
    }
    if (damaged) {
        m_token.reset();
        m_tokenSavedAt.reset();
        co_await removeStoredEntries();
    }
}

QCoro::Task<void> AuthService::saveAuthState(User user, AuthToken token)
{
    m_currentUser = std::move(user);
    m_token = std::move(token);
    m_tokenSavedAt = Clock::now();

    preferences().setString(kUserKey, jsonText(m_currentUser->toJson()));
    Json stored = Json::object();
    stored["accessToken"] = toStd(m_token->accessToken);
    stored["refreshToken"] = toStd(m_token->refreshToken);
    stored["tokenType"] = toStd(m_token->tokenType);
    stored["expiresIn"] = m_token->expiresIn;
    stored["createdAt"] = toStd(isoDateTimeText(*m_tokenSavedAt));
    co_await writeStoredToken(jsonText(stored));
    notifyListeners();
}

QCoro::Task<void> AuthService::logout()
{
    co_await removeStoredEntries();
    m_currentUser.reset();
    m_token.reset();
    m_tokenSavedAt.reset();
    notifyListeners();
    if (Navigator *navigator = authNavigatorKey())
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"));
}

int AuthService::addListener(Listener listener)
{
    const int id = m_nextListenerId++;
    m_listeners.append({id, std::move(listener)});
    return id;
}

void AuthService::removeListener(int id)
{
    m_listeners.removeIf([id](const auto &entry) { return entry.first == id; });
}

void AuthService::notifyListeners()
{
    const auto listeners = m_listeners; // a listener may add or remove listeners
    for (const auto &[id, listener] : listeners) {
        try {
            listener();
        } catch (const std::exception &e) {
            console(QStringLiteral("状态监听器执行错误: ") + QString::fromUtf8(e.what()));
        }
    }
    Q_EMIT sessionChanged();
}

// ---- expiry and renewal ----

bool AuthService::isTokenExpiringSoon() const
{
    if (!m_token)
        return false;
    if (!m_tokenSavedAt)
        return true;
    const qint64 elapsed = m_tokenSavedAt->msecsTo(Clock::now()) / 1000;
    const qint64 remaining = m_token->expiresIn - elapsed;
    console(QStringLiteral("Token状态: 已使用 %1秒, 总有效期 %2秒, 剩余 %3秒")
                .arg(elapsed).arg(m_token->expiresIn).arg(remaining));
    return remaining < 300;
}

QCoro::Task<std::optional<QString>> AuthService::ensureValidToken()
{
    if (!m_token)
        co_await loadAuthState();
    if (!m_token)
        co_return std::nullopt;
    if (isTokenExpiringSoon()) {
        console(QStringLiteral("Token即将过期或已过期，尝试刷新..."));
        std::optional<Failure> failure;
        try {
            co_await refreshToken();
        } catch (const Failure &f) {
            failure = f;
        }
        if (failure) {
            console(QStringLiteral("Token刷新失败: ") + failure->printable());
            if (failure->rootCause().kind() == Failure::Kind::Network) {
                console(QStringLiteral("网络问题，继续使用当前token"));
            } else {
                console(QStringLiteral("token真正过期，需要重新登录"));
                co_await logout();
                co_return std::nullopt;
            }
        }
    }
    if (!m_token)
        co_return std::nullopt;
    co_return m_token->authorization();
}

QCoro::Task<void> AuthService::refreshToken()
{
    if (m_isRefreshing) {
        console(QStringLiteral("刷新正在进行中，等待完成..."));
        for (int poll = 0; poll < 50 && m_isRefreshing; ++poll)
            co_await QCoro::sleepFor(100ms);
        if (m_isRefreshing) {
            console(QStringLiteral("等待刷新超时，直接返回"));
            co_return;
        }
    }
    m_isRefreshing = true;
    std::optional<Failure> failure;
    try {
        co_await refreshTokenWithRetry();
    } catch (const Failure &f) {
        failure = f;
    }
    m_isRefreshing = false;
    if (failure)
        throw *failure;
}

QCoro::Task<void> AuthService::refreshTokenWithRetry()
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::optional<Failure> failure;
        try {
            co_await refreshTokenOnce();
        } catch (const Failure &f) {
            failure = f;
        }
        if (!failure) {
            console(QStringLiteral("Token刷新成功（第%1次尝试）").arg(attempt));
            co_return;
        }
        console(QStringLiteral("Token刷新失败（第%1次尝试）: ").arg(attempt) + failure->printable());
        if (attempt == 3)
            throw *failure;
        const int seconds = 1 << (attempt - 1);
        console(QStringLiteral("等待%1秒后重试...").arg(seconds));
        co_await QCoro::sleepFor(std::chrono::seconds(seconds));
    }
}

QCoro::Task<void> AuthService::refreshTokenOnce()
{
    if (!m_token || m_token->accessToken.isEmpty())
        throw Failure(QStringLiteral("没有可用的token"));
    console(QStringLiteral("开始刷新token..."));
    try {
        HttpRequest request = accountRequest(
            "POST", QStringLiteral("/api/auth/refresh"), std::nullopt, {},
            {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
             {QStringLiteral("Authorization"), m_token->authorization()}});
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        console(QStringLiteral("Token刷新接口响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("Token刷新接口响应内容: ") + bodyText(response));
        const Json body = decodeBody(response);
        if (response.statusCode != 200)
            throw Failure(messageMember(body).value_or(QStringLiteral("Token刷新失败")));
        const auto token = body.is_object() ? textMember(body, "token") : std::nullopt;
        if (!token)
            throw Failure(messageMember(body).value_or(QStringLiteral("Token刷新失败")));
        const qint64 lifetime = integerMember(body, "expiresIn").value_or(integerMember(body, "expires_in").value_or(0));
        AuthToken renewed(*token, *token, QStringLiteral("Bearer"), lifetime);
        if (m_currentUser)
            co_await saveAuthState(*m_currentUser, renewed);
        console(QStringLiteral("Token刷新成功: ") + messageMember(body).value_or(QStringLiteral("null")));
    } catch (const Failure &f) {
        console(QStringLiteral("Token刷新错误: ") + f.printable());
        throw Failure::wrap(QStringLiteral("Token刷新失败: "), f);
    }
}

// ---- account operations ----

QCoro::Task<LoginResponse> AuthService::login(QString username, QString password)
{
    const QString address = baseUrl() + QStringLiteral("/api/auth/login");
    try {
        const QString trimmed = username.trimmed();
        if (trimmed.size() > 50)
            throw Failure(QStringLiteral("用户名长度不能超过50个字符"));
        if (password.size() > 50)
            throw Failure(QStringLiteral("密码长度不能超过50个字符"));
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
        console(QStringLiteral("请求体: ") + maskSecrets(jsonText(body)));

        HttpRequest request = accountRequest(
            "POST", QStringLiteral("/api/auth/login"), body, QStringLiteral("网络连接超时，请检查服务器是否运行"));
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        console(QStringLiteral("=== 登录响应详情 ==="));
        console(QStringLiteral("响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("响应头: ") + headersText(response));
        console(QStringLiteral("响应体: ") + bodyText(response));

        const Json data = decodeBody(response);
        if (response.statusCode != 200)
            throw Failure(messageMember(data).value_or(QStringLiteral("登录失败")));
        if (!data.is_object())
            throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
        console(QStringLiteral("登录响应完整数据: ") + maskSecrets(jsonText(data)));
        const bool hasExpiresIn = data.contains("expiresIn");
        const bool hasExpires_in = data.contains("expires_in");
        console(QStringLiteral("检查expiresIn字段是否存在: ") + boolText(hasExpiresIn));
        console(QStringLiteral("检查expires_in字段是否存在: ") + boolText(hasExpires_in));
        if (hasExpiresIn)
            console(QStringLiteral("expiresIn字段值: ") + jsonText(data["expiresIn"]));
        if (hasExpires_in)
            console(QStringLiteral("expires_in字段值: ") + jsonText(data["expires_in"]));

        const auto tokenValue = textMember(data, "token");
        if (!tokenValue)
            throw Failure(messageMember(data).value_or(QStringLiteral("登录失败")));
        qint64 lifetime = 86400;
        if (const auto fromJwt = JwtUtils::getExpiresInFromToken(*tokenValue)) {
            lifetime = *fromJwt;
            console(QStringLiteral("从JWT token解析的有效期: %1秒").arg(lifetime));
        } else if (const auto expiresIn = integerMember(data, "expiresIn")) {
            lifetime = *expiresIn;
        } else if (const auto expires_in = integerMember(data, "expires_in")) {
            lifetime = *expires_in;
        }
        console(QStringLiteral("最终使用的有效期: %1秒").arg(lifetime));

        const AuthToken token(*tokenValue, *tokenValue, textMember(data, "tokenType").value_or(QStringLiteral("Bearer")),
                              lifetime);
        User provisional;
        provisional.username = trimmed;
        provisional.email = QString();
        provisional.phone = QString();
        co_await saveAuthState(provisional, token);
        console(QStringLiteral("开始调用 GET /api/auth/me 接口获取用户信息"));
        const User user = co_await getCurrentUserInfo();
        console(QStringLiteral("通过 GET /api/auth/me 获取到的用户信息: ") + jsonText(user.toJson()));
        co_await saveAuthState(user, token);
        co_return LoginResponse{user, token};
    } catch (const Failure &f) {
        console(QStringLiteral("=== 登录异常详情 ==="));
        console(QStringLiteral("异常类型: ") + f.kindName());
        console(QStringLiteral("异常信息: ") + f.printable());
        if (f.kind() == Failure::Kind::Network) {
            console(QStringLiteral("这是一个") + f.kindName());
            console(QStringLiteral("异常URI: ") + f.uri());
            console(QStringLiteral("异常消息: ") + f.message());
        }
        console(QStringLiteral("========================="));
        throw Failure::wrap(QStringLiteral("登录失败: "), f);
    }
}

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
            "POST", QStringLiteral("/api/auth/register-with-sms"), body, QStringLiteral("网络连接超时，请检查网络"));
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        const Json data = decodeBody(response);
        if (!data.is_object())
            throw std::runtime_error("unexpected response shape");
        const auto message = messageMember(data);
        if (response.statusCode != 200 || message != QStringLiteral("用户注册成功"))
            throw Failure(message.value_or(QStringLiteral("注册失败")));
        co_return co_await login(username, password);
    } catch (const Failure &f) {
        console(QStringLiteral("Register error: ") + f.printable());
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
    QString path;
    QString name;          // "短信接口", "密码重置接口"
    QString success;       // the one "message" that means it worked
    QString fallback;      // when the answer has no "message"
    QString errorLabel;    // console label of a failure
    QString retryLater;    // for an answer of an unexpected shape
};

// prepare() checks the input, logs, and yields the body; its failures take the same road.
QCoro::Task<void> postForMessage(MessageCall call, std::function<Json()> prepare)
{
    try {
        const Json body = prepare();
        HttpRequest request = accountRequest("POST", call.path, body, QStringLiteral("网络连接超时，请检查网络"));
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        console(call.name + QStringLiteral("响应状态码: %1").arg(response.statusCode));
        console(call.name + QStringLiteral("响应内容: ") + bodyText(response));
        const Json data = decodeBody(response);
        if (!data.is_object())
            throw std::runtime_error("unexpected response shape");
        if (response.statusCode == 200) {
            console(call.name + QStringLiteral("响应数据: ") + maskSecrets(jsonText(data)));
            const auto message = messageMember(data);
            if (message != call.success)
                throw Failure(message.value_or(call.fallback));
            co_return;
        }
        console(call.name + QStringLiteral("错误响应: ") + maskSecrets(jsonText(data)));
        throw Failure(messageMember(data).value_or(call.fallback));
    } catch (const Failure &f) {
        console(call.errorLabel + f.printable());
        console(QStringLiteral("错误类型: ") + f.kindName());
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

QCoro::Task<void> AuthService::sendSmsCode(QString phoneNumber)
{
    const MessageCall call{QStringLiteral("/api/auth/send-sms"), QStringLiteral("短信接口"),
                           QStringLiteral("验证码发送成功"), QStringLiteral("发送验证码失败"),
                           QStringLiteral("Send SMS error: "), QStringLiteral("发送验证码失败，请稍后重试")};
    // Built before the co_await: gcc 12 mishandles temporaries inside co_await expressions.
    std::function<Json()> prepare = [phoneNumber] {
        if (phoneNumber.size() != 11 || !phonePattern().match(phoneNumber).hasMatch())
            throw Failure(QStringLiteral("请输入有效的手机号"));
        console(QStringLiteral("开始发送短信验证码到手机号: ") + phoneNumber);
        console(QStringLiteral("请求URL: ") + baseUrl() + QStringLiteral("/api/auth/send-sms"));
        Json body = Json::object();
        body["phoneNumber"] = toStd(phoneNumber);
        body["purpose"] = "REGISTER";
        return body;
    };
    co_await postForMessage(call, std::move(prepare));
}

QCoro::Task<void> AuthService::resetPassword(QString phoneNumber, QString verificationCode, QString newPassword)
{
    const MessageCall call{QStringLiteral("/api/auth/reset-password"), QStringLiteral("密码重置接口"),
                           QStringLiteral("密码重置成功"), QStringLiteral("密码重置失败"),
                           QStringLiteral("Reset password error: "), QStringLiteral("密码重置失败，请稍后重试")};
    std::function<Json()> prepare = [phoneNumber, verificationCode, newPassword] {
        if (phoneNumber.size() != 11 || !phonePattern().match(phoneNumber).hasMatch())
            throw Failure(QStringLiteral("请输入有效的手机号"));
        if (verificationCode.size() != 6 || !codePattern().match(verificationCode).hasMatch())
            throw Failure(QStringLiteral("请输入6位数字验证码"));
        if (newPassword.size() < 8)
            throw Failure(QStringLiteral("密码长度至少8位"));
        console(QStringLiteral("开始重置密码，手机号: ") + phoneNumber);
        console(QStringLiteral("请求URL: ") + baseUrl() + QStringLiteral("/api/auth/reset-password"));
        console(QStringLiteral("新密码长度: %1").arg(newPassword.size()));
        Json body = Json::object();
        body["phoneNumber"] = toStd(phoneNumber);
        body["verificationCode"] = toStd(verificationCode);
        body["newPassword"] = toStd(newPassword);
        return body;
    };
    co_await postForMessage(call, std::move(prepare));
}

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
    co_return m_currentUser;
}

void AuthService::updateCurrentUser(const std::optional<QString> &email, const QString &username)
{
    if (!m_currentUser)
        return;
    m_currentUser = m_currentUser->copyWith(username, email);
    notifyListeners();
}

User AuthService::userFromAnswer(const Json &data) const
{
    User user;
    user.id = idMember(data);
    if (user.id == 0 && m_token) {
        user.id = JwtUtils::getUserIdFromToken(m_token->accessToken).value_or(0);
        console(QStringLiteral("从JWT token获取到的用户ID: %1").arg(user.id));
    }
    user.username = textMember(data, "username").value_or(QString());
    user.email = textMember(data, "email").value_or(QString());
    user.phone = textMember(data, "phone").value_or(QString());
    return user;
}

QCoro::Task<User> AuthService::getCurrentUserInfo()
{
    console(QStringLiteral("开始调用 GET /api/auth/me 接口"));
    std::optional<User> found;
    try {
        const auto authorization = co_await ensureValidToken();
        console(QStringLiteral("请求头: Authorization: ") +
                (authorization ? maskAuthorization(*authorization) : QStringLiteral("null")));
        if (!authorization)
            throw Failure(QStringLiteral("没有可用的token"));
        HttpRequest request = accountRequest(
            "GET", QStringLiteral("/api/auth/me"), std::nullopt, QStringLiteral("获取用户信息超时"),
            {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
             {QStringLiteral("Authorization"), *authorization}});
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        console(QStringLiteral("GET /api/auth/me 接口响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("GET /api/auth/me 接口响应内容: ") + bodyText(response));
        if (response.statusCode != 200) {
            console(QStringLiteral("获取用户信息失败，状态码: %1").arg(response.statusCode));
            console(QStringLiteral("响应内容: ") + bodyText(response));
        } else {
            const Json data = decodeBody(response);
            if (!data.is_object())
                throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
            console(QStringLiteral("获取用户信息成功: ") + maskSecrets(jsonText(data)));
            found = userFromAnswer(data);
            console(QStringLiteral("用户ID: %1").arg(found->id));
        }
    } catch (const Failure &f) {
        console(QStringLiteral("获取用户信息失败: ") + f.printable());
    }
    if (found)
        co_return *found;
    co_return co_await buildUserFromToken();
}

QCoro::Task<User> AuthService::buildUserFromToken()
{
    qint64 id = 0;
    if (m_token) {
        id = JwtUtils::getUserIdFromToken(m_token->accessToken).value_or(0);
        console(QStringLiteral("从JWT token获取到的用户ID: %1").arg(id));
    }
    if (id == 0 || id >= 1000000000) {
        if (m_currentUser && !m_currentUser->username.isEmpty()) {
            console(QStringLiteral("尝试通过用户名查询用户信息，用户名: ") + m_currentUser->username);
            const User byName = co_await getUserByUsername(m_currentUser->username);
            if (byName.id != 0) {
                console(QStringLiteral("通过用户名查询到用户ID: %1").arg(byName.id));
                m_currentUser = byName;
                co_return byName;
            }
        }
        console(QStringLiteral("无法获取有效用户ID"));
        id = 0;
    }
    User user;
    user.id = id;
    user.email = QString();
    user.phone = QString();
    co_return user;
}

QCoro::Task<User> AuthService::getUserByUsername(QString username)
{
    User unknown;
    unknown.username = username;
    if (username.isEmpty())
        co_return unknown;
    try {
        const auto authorization = co_await ensureValidToken();
        if (!authorization)
            throw Failure(QStringLiteral("没有可用的token"));
        HttpRequest request = accountRequest(
            "GET", QStringLiteral("/api/user/findByUsername"), std::nullopt, QStringLiteral("查询用户信息超时"),
            {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
             {QStringLiteral("Authorization"), *authorization}});
        request.url.setQuery(QStringLiteral("username=") + QString::fromLatin1(QUrl::toPercentEncoding(username)),
                             QUrl::StrictMode);
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.statusCode != 200) {
            console(QStringLiteral("根据用户名查询用户信息失败，状态码: %1").arg(response.statusCode));
            console(QStringLiteral("响应内容: ") + bodyText(response));
            co_return unknown;
        }
        const Json data = decodeBody(response);
        if (!data.is_object())
            throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
        console(QStringLiteral("根据用户名查询用户信息成功: ") + maskSecrets(jsonText(data)));
        co_return userFromAnswer(data);
    } catch (const Failure &f) {
        console(QStringLiteral("根据用户名查询用户信息失败: ") + f.printable());
    }
    co_return unknown;
}
