#pragma once
// Scripts for the account endpoints and a navigator the screens can reach.
#include "auth_service.h"
#include "json.h"
#include "navigator.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QSignalSpy>
#include <memory>

namespace ScreenScripts {

inline QByteArray userJson()
{
    return R"({"id":7,"username":"13812345678","email":"a@example.com","phone":"13812345678"})";
}

// A successful sign-in: the token, then "/api/auth/me".
inline void acceptLogin(ScriptedServer &server)
{
    const QString token = makeJwt(R"({"userId":7,"sub":"7"})");
    server.on("POST", "/api/auth/login", [token](const RecordedRequest &) {
        return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1","expiresIn":3600})").arg(token).toUtf8());
    });
    server.on("GET", "/api/auth/me", [](const RecordedRequest &) { return ScriptedResponse::json(200, userJson()); });
}

inline void answer(ScriptedServer &server, const QByteArray &method, const QByteArray &path, int status,
                   const QByteArray &body)
{
    server.on(method, path, [status, body](const RecordedRequest &) { return ScriptedResponse::json(status, body); });
}

// A text member of a request's JSON body; empty when absent.
inline QString sentMember(const RecordedRequest &request, const char *member)
{
    const auto body = parseJson(QString::fromUtf8(request.body));
    return body && body->contains(member) ? fromStd((*body)[member].get<std::string>()) : QString();
}

// The text of the last message bar a spy on Messages::shown saw; empty when none.
inline QString lastShown(const QSignalSpy &shown)
{
    return shown.isEmpty() ? QString() : shown.constLast().at(0).toString();
}

} // namespace ScreenScripts
