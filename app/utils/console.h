#pragma once
// Console diagnostics: plain lines on standard output, never shown to the user.
// Secrets (passwords, codes, tokens) are masked by the caller with kMasked before logging.
#include "mirelune_export.h"

#include <QString>

inline const QString kMasked = QStringLiteral("***");
// The most of any body or document a console line shows.
inline constexpr qsizetype kConsoleBodyChars = 1000;

MIRELUNE_EXPORT void console(const QString &line);

// JSON text with the values of secret members ("token", "password", "verificationCode", ...)
// replaced by "***". One linear pass; text cut off inside a secret value masks to its end.
MIRELUNE_EXPORT QString maskSecrets(const QString &jsonText);
// A body for a console line: its first kConsoleBodyChars characters, secrets masked, and the
// full length when it was cut.
MIRELUNE_EXPORT QString consoleBody(const QString &text);
// "Bearer abc" → "Bearer ***".
MIRELUNE_EXPORT QString maskAuthorization(const QString &value);
