#include "console.h"

#include <QDebug>
#include <QStringView>
#include <array>

namespace {

// The key as a person reads it: escapes decoded, letters in lower case, '_' and '-' left out, so
// "tok\u0065n", "Access_Token" and "set-cookie" all name what they mean.
QString keyMeaning(QStringView raw)
{
    QString key;
    key.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QChar c = raw[i];
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar e = raw[++i];
            if (e == u'u' && i + 4 < raw.size()) {
                bool ok = false;
                const ushort code = raw.mid(i + 1, 4).toUShort(&ok, 16);
                if (ok) {
                    c = QChar(code);
                    i += 4;
                } else {
                    c = e;
                }
            } else {
                c = e; // \" \\ \/ and the letters of control escapes: none is part of a secret key
            }
        }
        if (c == u'_' || c == u'-')
            continue;
        key.append(c.toLower());
    }
    return key;
}

bool isSecretKey(QStringView raw)
{
    // Longer than any secret key even with every letter escaped: not one.
    if (raw.size() > 6 * 20)
        return false;
    static const std::array<QStringView, 10> keys = {
        u"token",       u"accesstoken",      u"refreshtoken",  u"password", u"newpassword",
        u"oldpassword", u"verificationcode", u"authorization", u"cookie",   u"setcookie",
    };
    const QString key = keyMeaning(raw);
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

// Whether a secret key can occur in the text: each of them holds one of these pieces in some case,
// or is spelled with an escape, so a text without any has nothing to mask and skips the scan.
bool mayHoldSecretKey(const QString &text)
{
    static const std::array<QLatin1StringView, 5> pieces = {
        QLatin1StringView("oken"), QLatin1StringView("assword"), QLatin1StringView("verification"),
        QLatin1StringView("authoriz"), QLatin1StringView("cookie"),
    };
    if (text.contains(u'\\'))
        return true;
    for (const QLatin1StringView piece : pieces) {
        if (text.contains(piece, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The index just past the object or array that opens at `open`, or the text's end when it never
// closes.
qsizetype nestedEnd(const QString &text, qsizetype open)
{
    qsizetype depth = 0;
    qsizetype i = open;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'"') {
            i = stringEnd(text, i);
            continue;
        }
        if (c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u'}' || c == u']') {
            if (--depth == 0)
                return i + 1;
        }
        ++i;
    }
    return text.size();
}

} // namespace

void console(const QString &line)
{
    if (line.size() <= kConsoleLineChars) {
        qInfo().noquote() << maskSecrets(line);
        return;
    }
    QString head = line.left(kConsoleLineChars);
    if (head.back().isHighSurrogate())
        head.chop(1);
    qInfo().noquote() << maskSecrets(head) + QStringLiteral("…（共%1个字符）").arg(line.size());
}

bool isSecretHeader(QStringView name)
{
    static const std::array<QLatin1StringView, 4> names = {
        QLatin1StringView("Authorization"), QLatin1StringView("Proxy-Authorization"), QLatin1StringView("Cookie"),
        QLatin1StringView("Set-Cookie"),
    };
    const QStringView trimmed = name.trimmed();
    for (const QLatin1StringView n : names) {
        if (trimmed.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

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
        } else if (j < n && (jsonText[j] == u'{' || jsonText[j] == u'[')) {
            valueEnd = nestedEnd(jsonText, j);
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
