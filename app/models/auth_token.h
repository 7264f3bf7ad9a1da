#pragma once
#include "mirelune_export.h"
#include "json.h"
#include "user.h"

#include <QDateTime>
#include <QString>
#include <algorithm>

// One token pair; the backend issues one value that serves as both.
struct MIRELUNE_EXPORT AuthToken {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("Bearer");
    qint64 expiresIn = 0; // seconds, counted from when the session was saved
    QDateTime createdAt;  // informational only

    // Lifetimes outside 0 s to 30 days are taken as the nearest end: a token claiming centuries
    // would never be renewed, a negative one is simply expired.
    static constexpr qint64 kMaxLifetime = 30LL * 24 * 3600;
    static qint64 clampedLifetime(qint64 seconds) { return std::clamp<qint64>(seconds, 0, kMaxLifetime); }

    AuthToken() = default;
    AuthToken(QString access, QString refresh, QString type, qint64 lifetime);

    QString authorization() const { return tokenType + QLatin1Char(' ') + accessToken; }
    Json toJson() const;
};

// The result of sign-in and sign-up.
struct MIRELUNE_EXPORT LoginResponse {
    User user;
    AuthToken token;
};
