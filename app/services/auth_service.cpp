#include "auth_service.h"
#include "auth_parts.h"

#include "console.h"
#include "navigator.h"
#include "preferences.h"
#include "secure_store.h"

namespace auth_parts {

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

std::optional<QString> textMember(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
    return fromStd(it->get<std::string>());
}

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

HttpRequest accountRequest(QByteArray method, const QString &path, std::optional<Json> body, QString timeoutMessage,
                           HeaderMap headers)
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

} // namespace auth_parts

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
