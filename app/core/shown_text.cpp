/*
 * Turns a peer's or a record's text into text fit to show and back again. shownText and
 * shownExcerpt each filter the text first, shownText by dropping controls and shownExcerpt by also
 * reading markup, entities and white space into one cut line, and both end in shownIsolated.
 * shownIsolated strips bidi controls and wraps right-to-left text in the isolate pair below, which
 * editedText removes again.
 */
#include "shown_text.h"

#include <QList>
#include <QPair>
#include <QStringView>

namespace {

// The pair shownIsolated puts around right-to-left text and editedText looks for at both ends.
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopIsolate = 0x2069;

bool isBidiControl(char32_t c)
{
    // Embeddings and overrides (U+202A–U+202E), isolates (U+2066–U+2069), the left-to-right and
    // right-to-left marks, and the Arabic letter mark.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

bool isRightToLeft(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
        return true;
    default:
        return false;
    }
}

// Control characters (C0, DEL, C1) and the separators that break a line.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// True for empty text, so a "…" at the very end passes the check in shownExcerpt.
bool onlyBidiControls(QStringView text)
{
    for (const QChar c : text) {
        if (!isBidiControl(c.unicode()))
            return false;
    }
    return true;
}

} // namespace

QString shownIsolated(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    bool rightToLeft = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        // A valid pair is read as one code point so that a right-to-left letter outside the BMP is
        // seen; a lone surrogate is read as itself and kept.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (!isBidiControl(c)) {
            rightToLeft = rightToLeft || isRightToLeft(c);
            out.append(QStringView(text).mid(i, width));
        }
        // Steps past the low surrogate of a pair copied above.
        i += width - 1;
    }
    if (!rightToLeft)
        return out;
    return QChar(kFirstStrongIsolate) + out + QChar(kPopIsolate);
}

QString shownText(const QString &text, bool multiLine)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\t')
            out.append(u' ');
        else if (c == u'\n' && multiLine)
            out.append(c);
        else if (!isControl(c.unicode()))
            out.append(c);
    }
    return shownIsolated(out);
}

QString shownExcerpt(const QString &text, qsizetype maxChars)
{
    static const QList<QPair<QLatin1StringView, QChar>> entities = {
        {QLatin1StringView("&amp;"), u'&'},  {QLatin1StringView("&lt;"), u'<'},   {QLatin1StringView("&gt;"), u'>'},
        {QLatin1StringView("&quot;"), u'"'}, {QLatin1StringView("&#39;"), u'\''}, {QLatin1StringView("&nbsp;"), u' '},
    };
    QString out;
    bool space = false;
    bool cut = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        // A "<" starts a tag only before a letter, "/", "!" or "?", so "a < b" stays text. Script
        // and style jump to their closing tag, or to the end when it is missing; a tag with no ">"
        // ends the excerpt with no "…".
        if (c == u'<' && (next.isLetter() || next == u'/' || next == u'!' || next == u'?')) {
            for (const QLatin1StringView block : {QLatin1StringView("script"), QLatin1StringView("style")}) {
                if (QStringView(text).mid(i + 1, block.size()).compare(block, Qt::CaseInsensitive) == 0) {
                    const qsizetype close = text.indexOf(QStringLiteral("</") + block, i, Qt::CaseInsensitive);
                    i = close < 0 ? n : close;
                    break;
                }
            }
            const qsizetype end = text.indexOf(u'>', i);
            if (end < 0)
                break;
            i = end;
            space = true;
            continue;
        }
        if (c == u'&') {
            for (const auto &[name, ch] : entities) {
                // An unknown entity leaves the "&" as it is.
                if (QStringView(text).mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                    c = ch;
                    i += name.size() - 1;
                    break;
                }
            }
        }
        // Spaces are only held pending and written before the next visible character, so leading
        // and trailing ones vanish.
        if (c.isSpace() || isControl(c.unicode())) {
            space = true;
            continue;
        }
        if (isBidiControl(c.unicode()))
            continue;
        // The mark of an earlier cut is not counted, so a second pass keeps the text as it is.
        if (c == u'…' && out.size() == maxChars && onlyBidiControls(QStringView(text).mid(i + 1))) {
            cut = true;
            break;
        }
        const bool spaced = space && !out.isEmpty();
        // With maxChars 200 and 199 characters out, a pending space needs 201 and cuts; the "…" is
        // added after, beyond maxChars.
        if (out.size() + (spaced ? 2 : 1) > maxChars) {
            cut = true;
            break;
        }
        if (spaced)
            out.append(u' ');
        space = false;
        out.append(c);
    }
    // A surrogate pair is not split.
    if (cut && !out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    if (cut)
        out.append(u'…');
    return shownIsolated(out);
}

QString editedText(const QString &shown)
{
    // Only a pair at both ends is taken off; other text is returned unchanged.
    if (shown.size() >= 2 && shown.front() == QChar(kFirstStrongIsolate) && shown.back() == QChar(kPopIsolate))
        return shown.mid(1, shown.size() - 2);
    return shown;
}
