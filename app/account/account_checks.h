#pragma once
// The field checks of the account screens. Each returns the message shown under the field,
// or an empty text when the field passes.
#include "mirelune_export.h"

#include <QString>

// The field names of the account forms, as their views and state objects know them.
namespace AccountFields {
inline const QString kPhone = QStringLiteral("phone");
inline const QString kCode = QStringLiteral("code");
inline const QString kPassword = QStringLiteral("password");
inline const QString kConfirmPassword = QStringLiteral("confirmPassword");
inline const QString kAgreedToTerms = QStringLiteral("agreedToTerms");
} // namespace AccountFields

namespace AccountChecks {

// "^1[3-9]\d{9}$" on the trimmed text, ASCII digits only.
MIRELUNE_EXPORT bool isMobileNumber(const QString &trimmed);

// Empty, then the pattern on the trimmed text. Sign-in counts a blank-only text as empty;
// reset does not (it then fails the pattern).
MIRELUNE_EXPORT QString mobile(const QString &text, bool blankIsEmpty);
// Sign-up: empty, then exactly 11 characters as typed; the pattern is the operation's check.
MIRELUNE_EXPORT QString mobileLength(const QString &text);
MIRELUNE_EXPORT QString code(const QString &text);
MIRELUNE_EXPORT QString loginPassword(const QString &text);
MIRELUNE_EXPORT QString registerPassword(const QString &text);
MIRELUNE_EXPORT QString newPassword(const QString &text);
// emptyMessage differs between sign-up ("请确认密码") and reset ("请确认新密码").
MIRELUNE_EXPORT QString confirmation(const QString &text, const QString &password, const QString &emptyMessage);

} // namespace AccountChecks
