#include "auth_service.h"
#include "auth_parts.h"

#include "console.h"
#include "preferences.h"
#include "secure_store.h"

#include <limits>

namespace auth_parts {

Json decodeBody(const HttpResponse &response)
{
    return decodeJson(response).root().toJson();
}

QString bodyText(const HttpResponse &response)
{
    return response.consoleText();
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
    // Past the signed range the value would wrap to a negative number: it saturates instead.
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return it->get<qint64>();
}

HttpRequest accountRequest(const AuthService &auth, QByteArray method, const QString &path, std::optional<Json> body,
                           QString timeoutMessage, HeaderMap headers)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(auth.baseUrl() + path);
    request.headers = std::move(headers);
    if (body)
        request.body = jsonBytes(*body);
    request.limit = auth.timings().accountLimit;
    request.answerSize = AnswerSize::Account;
    request.timeoutMessage = std::move(timeoutMessage);
    return request;
}

} // namespace auth_parts

AuthService::Origins AuthService::builtOrigins()
{
    return {QStringLiteral(MIRELUNE_BACKEND_URL), QStringLiteral(MIRELUNE_CONTENT_URL)};
}

AuthService::AuthService(Origins origins, SharedPreferencesPlugin &preferences, std::shared_ptr<SecureStore> secureStore,
                         Timings timings, QObject *parent)
    : QObject(parent)
    , m_origins(std::move(origins))
    , m_timings(timings)
    , m_preferences(preferences)
    , m_secureStore(std::move(secureStore))
{
}
