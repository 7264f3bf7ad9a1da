#include "test_session.h"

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
