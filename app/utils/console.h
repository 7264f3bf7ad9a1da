#pragma once
// Console diagnostics: plain lines on standard output, never shown to the user.
// Secrets (passwords, codes, tokens) are masked by the caller with kMasked before logging;
// console() masks the JSON members that hold them once more.
#include "mirelune_export.h"

#include <QString>

inline const QString kMasked = QStringLiteral("***");
// The most of any body or document a console line shows.
inline constexpr qsizetype kConsoleBodyChars = 1000;
// The most of any line the console shows; a longer one is cut and its length noted.
inline constexpr qsizetype kConsoleLineChars = 2000;

// Writes one line, cut at kConsoleLineChars, secrets masked (maskSecrets).
MIRELUNE_EXPORT void console(const QString &line);

// JSON text with the values of secret members ("token", "password", "verificationCode",
// "Authorization", "Set-Cookie", ...) replaced by "***", whatever the key's case, separators
// ("access_token") or escapes ("tok\u0065n"), at any depth; an object or array value is masked
// whole. One linear pass; text cut off inside a secret value masks to its end.
MIRELUNE_EXPORT QString maskSecrets(const QString &jsonText);
// A body for a console line: its first kConsoleBodyChars characters, secrets masked, and the
// full length when it was cut.
MIRELUNE_EXPORT QString consoleBody(const QString &text);
// Whether a header carries a credential (Authorization, Proxy-Authorization, Cookie, Set-Cookie;
// any case): its value is never printed.
MIRELUNE_EXPORT bool isSecretHeader(QStringView name);
// "Bearer abc" → "Bearer ***".
MIRELUNE_EXPORT QString maskAuthorization(const QString &value);
