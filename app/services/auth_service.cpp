/*
 * Helpers shared by the account and session operations, together with the AuthService constructor.
 * Decoding and console text pass straight through to decodeJson and consoleText. textMember and
 * integerMember return nullopt for both an absent and a null member, but raise a Format failure
 * for a wrong type. accountRequest builds each backend request from baseUrl plus the path, with
 * the account time limit.
 */
#include "auth_service.h"
#include "auth_parts.h"

#include "console.h"
#include "preferences.h"
#include "secure_store.h"


namespace auth_parts {

JsonDocument decodeBody(const HttpResponse &response)
{
    return decodeJson(response);
}

QString bodyText(const HttpResponse &response)
{
    return response.consoleText();
}

std::optional<QString> textMember(const JsonValue &json, const char *key)
{
    const auto value = json.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isString())
        throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
    return value->text();
}

qint64 idMember(const JsonValue &json)
{
    // {"userId": 7} gives 7, and so does {"id": null, "userId": 7}. {"id": "7"} raises a Format
    // failure rather than falling back to "userId".
    for (const char *key : {"id", "userId"}) {
        if (const auto id = integerMember(json, key))
            return *id;
    }
    return 0;
}

std::optional<qint64> integerMember(const JsonValue &json, const char *key)
{
    const auto value = json.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isInteger())
        throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
    return value->saturatedInt64();
}

HttpRequest accountRequest(const AuthService &auth, QByteArray method, const QString &path, std::optional<Json> body,
                           QString timeoutMessage, HeaderMap headers)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(auth.baseUrl() + path);
    request.headers = std::move(headers);
    // A nullopt body, as the refresh call passes, leaves request.body unset.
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
