/*
 * Builds a token pair whose lifetime is clamped by clampedLifetime and stamped with the clock's
 * current time, and writes it to JSON with createdAt as ISO date-time text.
 */
#include "auth_token.h"

#include "clock.h"
#include "date_time_text.h"

AuthToken::AuthToken(QString access, QString refresh, QString type, qint64 lifetime)
    : accessToken(std::move(access))
    , refreshToken(std::move(refresh))
    , tokenType(std::move(type))
    , expiresIn(clampedLifetime(lifetime))
    , createdAt(Clock::now())
{
}

Json AuthToken::toJson() const
{
    Json json = Json::object();
    json["accessToken"] = toStd(accessToken);
    json["refreshToken"] = toStd(refreshToken);
    json["tokenType"] = toStd(tokenType);
    json["expiresIn"] = expiresIn;
    json["createdAt"] = toStd(isoDateTimeText(createdAt));
    return json;
}
