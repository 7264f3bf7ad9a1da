#pragma once
// Console diagnostics: plain lines on standard output, never shown to the user.
// Secrets (passwords, codes, tokens) are masked by the caller with kMasked before logging.
#include "mirelune_export.h"

#include <QString>

inline const QString kMasked = QStringLiteral("***");

MIRELUNE_EXPORT void console(const QString &line);

// JSON text with the values of secret members ("token", "password", "verificationCode", ...)
// replaced by "***".
MIRELUNE_EXPORT QString maskSecrets(const QString &jsonText);
// "Bearer abc" → "Bearer ***".
MIRELUNE_EXPORT QString maskAuthorization(const QString &value);
