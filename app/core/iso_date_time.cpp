/*
 * Parses ISO 8601 date-times with one template parser that works on both UTF-16 and UTF-8 views
 * through a small cursor. Both parse overloads trim blanks and pass the view to parseText. It
 * reads a signed year, the month and day, an optional time with a fraction, and an optional zone.
 * A zone is folded into UTC fields.
 */
#include "iso_date_time.h"

namespace {

char16_t unit(QChar c)
{
    return c.unicode();
}

char16_t unit(char c)
{
    // Going through uchar maps high bytes to 0x80–0xFF, so they never match an ASCII character.
    return char16_t(uchar(c));
}

// Over UTF-16 or UTF-8 text: every character the grammar accepts is ASCII.
template<typename View>
class Cursor
{
public:
    explicit Cursor(View text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= qsizetype(m_text.size()); }
    // At the end peek yields NUL, so take, isDigit and digits all fail there without a separate
    // bounds check.
    char16_t peek() const { return atEnd() ? u'\0' : unit(m_text[decltype(m_text.size())(m_pos)]); }
    bool take(char16_t c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool isDigit() const { return peek() >= u'0' && peek() <= u'9'; }
    // Exactly n ASCII digits.
    std::optional<int> digits(int n)
    {
        int value = 0;
        for (int i = 0; i < n; ++i) {
            if (!isDigit())
                return std::nullopt;
            value = value * 10 + (peek() - u'0');
            ++m_pos;
        }
        return value;
    }

private:
    View m_text;
    qsizetype m_pos = 0;
};

template<typename View>
std::optional<IsoDateTime> parseText(View text)
{
    Cursor<View> c(text);
    int sign = 1;
    if (c.take(u'-'))
        sign = -1;
    else
        c.take(u'+');
    int year = 0, yearDigits = 0;
    // The year is read one digit at a time, up to six digits. "2024-05-01" gives 2024 with
    // yearDigits 4, and a seventh digit is refused on the next line.
    while (c.isDigit() && yearDigits < 6) {
        year = year * 10 + *c.digits(1);
        ++yearDigits;
    }
    if (yearDigits < 4 || c.isDigit() || !c.take(u'-'))
        return std::nullopt;
    const auto month = c.digits(2);
    if (!month || !c.take(u'-'))
        return std::nullopt;
    const auto day = c.digits(2);
    if (!day)
        return std::nullopt;
    IsoDateTime result;
    // QDate itself rejects impossible dates such as 2023-02-29, which then yields nullopt.
    result.date = QDate(sign * year, *month, *day);
    if (!result.date.isValid())
        return std::nullopt;
    result.time = QTime(0, 0);
    if (c.atEnd())
        return result;

    if (!c.take(u'T') && !c.take(u't') && !c.take(u' '))
        return std::nullopt;
    const auto hour = c.digits(2);
    if (!hour)
        return std::nullopt;
    int minute = 0, second = 0, msec = 0;
    // The colons are optional, so "T1230" and "T12:30" read alike. A colon with no digits after it
    // is refused.
    const bool colon = c.take(u':');
    if (c.isDigit()) {
        const auto m = c.digits(2);
        if (!m)
            return std::nullopt;
        minute = *m;
        const bool colon2 = c.take(u':');
        if (c.isDigit()) {
            const auto s = c.digits(2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (c.take(u'.') || c.take(u',')) {
                if (!c.isDigit())
                    return std::nullopt;
                // Only the first three fraction digits count, and any later ones are consumed.
                // ".5" gives 500 ms and ".123456" gives 123 ms.
                int kept = 0;
                while (c.isDigit()) {
                    const int digit = *c.digits(1);
                    if (kept < 3) {
                        msec = msec * 10 + digit;
                        ++kept;
                    }
                }
                while (kept++ < 3)
                    msec *= 10;
            }
        } else if (colon2) {
            return std::nullopt;
        }
    } else if (colon) {
        return std::nullopt;
    }
    result.time = QTime(*hour, minute, second, msec);
    if (!result.time.isValid())
        return std::nullopt;

    // One blank may sit between the time and the zone.
    c.take(u' ');
    if (c.atEnd())
        return result;
    if (c.take(u'Z') || c.take(u'z')) {
        result.utc = true;
        // A "Z" must be the last character.
        return c.atEnd() ? std::optional(result) : std::nullopt;
    }
    int zoneSign = 0;
    if (c.take(u'+'))
        zoneSign = 1;
    else if (c.take(u'-'))
        zoneSign = -1;
    else
        return std::nullopt;
    const auto zoneHours = c.digits(2);
    if (!zoneHours)
        return std::nullopt;
    int zoneMinutes = 0;
    const bool zoneColon = c.take(u':');
    if (c.isDigit()) {
        const auto m = c.digits(2);
        if (!m)
            return std::nullopt;
        zoneMinutes = *m;
    } else if (zoneColon) {
        return std::nullopt;
    }
    if (!c.atEnd())
        return std::nullopt;
    // The UTC moment by field arithmetic: no zone conversion needed.
    const QDateTime moment = QDateTime(result.date, result.time, Qt::UTC)
                                 .addSecs(-qint64(zoneSign) * (*zoneHours * 3600 + zoneMinutes * 60));
    // The offset can move the date. "2024-03-01T01:30+02:00" subtracts 7200 seconds and becomes
    // 2024-02-29 23:30 UTC.
    result.date = moment.date();
    result.time = moment.time();
    result.utc = true;
    return result;
}

} // namespace

std::optional<IsoDateTime> IsoDateTime::parse(QStringView text)
{
    return parseText(text.trimmed());
}

std::optional<IsoDateTime> IsoDateTime::parse(std::string_view utf8)
{
    // Any non-ASCII byte makes the text unreadable anyway; only ASCII blanks need trimming
    // here, the rest of Unicode's white space goes the QString way to be trimmed alike.
    for (char ch : utf8) {
        // Text with any non-ASCII byte takes the QString overload, which trims Unicode white
        // space.
        if (uchar(ch) >= 0x80)
            return parse(QStringView(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))));
    }
    // Matches space, tab, LF, VT, FF and CR.
    auto blank = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
    while (!utf8.empty() && blank(utf8.front()))
        utf8.remove_prefix(1);
    while (!utf8.empty() && blank(utf8.back()))
        utf8.remove_suffix(1);
    return parseText(utf8);
}

QString IsoDateTime::toString() const
{
    // Seconds and milliseconds are always written, even when the parsed text had none.
    QString text = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (utc)
        text += QLatin1Char('Z');
    return text;
}
