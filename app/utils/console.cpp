#include "console.h"

#include <QDebug>

void console(const QString &line)
{
    qInfo().noquote() << line;
}

#include <QRegularExpression>

QString maskSecrets(const QString &jsonText)
{
    static const QRegularExpression secret(QStringLiteral(
        R"re(("(?:token|accessToken|refreshToken|access_token|refresh_token|password|newPassword|oldPassword|verificationCode)"\s*:\s*)"(?:[^"\\]|\\.)*")re"));
    QString masked = jsonText;
    masked.replace(secret, QStringLiteral("\\1\"***\""));
    return masked;
}

QString maskAuthorization(const QString &value)
{
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    return space < 0 ? kMasked : value.left(space + 1) + kMasked;
}
