#pragma once
// Reads claims out of an access token in JWT form; never fails, answers nullopt instead.
#include "mirelune_export.h"

#include <QString>
#include <optional>

class MIRELUNE_EXPORT JwtUtils
{
public:
    // "userId", else "id", else "sub" (an integer, or decimal text).
    static std::optional<qint64> getUserIdFromToken(const QString &token);
    // The token's whole lifetime: "exp" − "iat".
    static std::optional<qint64> getExpiresInFromToken(const QString &token);
};
