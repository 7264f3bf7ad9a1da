#include "test_session.h"

#include "auth_service.h"

QString makeJwt(const QByteArray &payloadJson)
{
    const QByteArray payload = payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return TestSecrets::tokenHeader + QLatin1Char('.') + QString::fromLatin1(payload) + QStringLiteral(".c2lnbmF0dXJl");
}

TestSession::TestSession(bool credentialStore)
    : secureStore(std::make_shared<MemorySecureStore>(credentialStore))
{
    preferences = std::make_unique<SharedPreferencesPlugin>(settingsFile());
    AuthService::instance().resetForTest();
    AuthService::instance().setStorage(preferences.get(), secureStore);
}

QString signInThrough(ScriptedServer &server, qint64 lifetime, const QString &token)
{
    server.on("POST", "/api/auth/login", [token, lifetime](const RecordedRequest &) {
        return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1","expiresIn":%2})").arg(token).arg(lifetime).toUtf8());
    });
    server.on("GET", "/api/auth/me", [](const RecordedRequest &) {
        return ScriptedResponse::json(200, R"({"id":7,"username":"alice","email":"a@example.com","phone":"13800138000"})");
    });
    await(AuthService::instance().login(QStringLiteral("alice"), TestSecrets::password));
    server.reset();
    return token;
}

void scriptRefresh(ScriptedServer &server, const QString &token, qint64 lifetime)
{
    server.on("POST", "/api/auth/refresh", [token, lifetime](const RecordedRequest &) {
        return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1","expiresIn":%2})").arg(token).arg(lifetime).toUtf8());
    });
}
