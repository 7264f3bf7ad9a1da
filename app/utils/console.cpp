#include "console.h"

#include <QDebug>
#include <QStringView>
#include <array>

void console(const QString &line)
{
    qInfo().noquote() << line;
}

namespace {

bool isSecretKey(QStringView key)
{
    static const std::array<QStringView, 9> keys = {
        u"token",       u"accessToken", u"refreshToken", u"access_token",     u"refresh_token",
        u"password",    u"newPassword", u"oldPassword",  u"verificationCode",
    };
    for (QStringView k : keys) {
        if (k == key)
            return true;
    }
    return false;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The index just past the string that opens at `open` (a '"'), or the text's end when it never closes.
qsizetype stringEnd(const QString &text, qsizetype open)
{
    qsizetype i = open + 1;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\\')
            i += 2;
        else if (c == u'"')
            return i + 1;
        else
            ++i;
    }
    return text.size();
}

// Whether a secret key can occur in the text: each of them holds one of these pieces, so a text
// without any has nothing to mask and skips the scan (three fast searches instead).
bool mayHoldSecretKey(const QString &text)
{
    return text.contains(QLatin1StringView("oken")) || text.contains(QLatin1StringView("assword"))
        || text.contains(QLatin1StringView("verificationCode"));
}

} // namespace

QString maskSecrets(const QString &jsonText)
{
    if (!mayHoldSecretKey(jsonText))
        return jsonText;
    // A scanner, not a regular expression: the engine's backtracking gave up on values of
    // some ten thousand characters and then left them in the clear.
    QString out;
    qsizetype copied = 0; // jsonText[copied, i) is still to be appended
    qsizetype i = 0;
    const qsizetype n = jsonText.size();
    while (i < n) {
        if (jsonText[i] != u'"') {
            ++i;
            continue;
        }
        const qsizetype keyEnd = stringEnd(jsonText, i);
        const QStringView key = QStringView(jsonText).mid(i + 1, std::max<qsizetype>(0, keyEnd - i - 2));
        qsizetype j = keyEnd;
        while (j < n && isSpace(jsonText[j]))
            ++j;
        if (j >= n || jsonText[j] != u':' || !isSecretKey(key)) {
            i = keyEnd;
            continue;
        }
        ++j;
        while (j < n && isSpace(jsonText[j]))
            ++j;
        qsizetype valueEnd = j;
        if (j < n && jsonText[j] == u'"') {
            valueEnd = stringEnd(jsonText, j);
        } else {
            while (valueEnd < n && !isSpace(jsonText[valueEnd]) && jsonText[valueEnd] != u','
                   && jsonText[valueEnd] != u'}' && jsonText[valueEnd] != u']')
                ++valueEnd;
            if (QStringView(jsonText).mid(j, valueEnd - j) == u"null")
                valueEnd = j; // nothing to hide
        }
        if (valueEnd > j) {
            out.append(QStringView(jsonText).mid(copied, j - copied));
            out.append(u"\"***\"");
            copied = valueEnd;
        }
        i = std::max(valueEnd, j);
    }
    if (copied == 0)
        return jsonText;
    out.append(QStringView(jsonText).mid(copied));
    return out;
}

QString consoleBody(const QString &text)
{
    if (text.size() <= kConsoleBodyChars)
        return maskSecrets(text);
    return maskSecrets(text.left(kConsoleBodyChars)) + QStringLiteral("…（共%1个字符）").arg(text.size());
}

QString maskAuthorization(const QString &value)
{
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    return space < 0 ? kMasked : value.left(space + 1) + kMasked;
}
