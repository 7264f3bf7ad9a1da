#pragma once
// Pieces shared by the files of AuthService (session, account operations, user look-ups);
// not for use outside them.
#include "failure.h"
#include "http_client.h"
#include "json.h"

#include <optional>

class AuthService;

namespace auth_parts {

// Decodes a response body; a body that is not JSON is a Format failure.
JsonDocument decodeBody(const HttpResponse &response);
// The body as console text, secrets masked.
QString bodyText(const HttpResponse &response);
// A text member; absent or null gives nullopt, any other non-text is a Format failure.
std::optional<QString> textMember(const JsonValue &json, const char *key);
// An integer member; absent or null gives nullopt, any other non-integer is a Format failure.
// Past the signed range it saturates.
std::optional<qint64> integerMember(const JsonValue &json, const char *key);
// "id", else "userId", else 0; an id that is not an integer is a Format failure.
qint64 idMember(const JsonValue &json);

// A request of the account operations: on the backend, with the account time limit.
HttpRequest accountRequest(const AuthService &auth, QByteArray method, const QString &path, std::optional<Json> body,
                           QString timeoutMessage, HeaderMap headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}});

} // namespace auth_parts
