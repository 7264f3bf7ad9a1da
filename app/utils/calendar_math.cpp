#include "calendar_math.h"

namespace {

// Far beyond any date the client shows, and small enough that nothing below can overflow.
constexpr qint64 kLimit = qint64(1) << 40;

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days of the proleptic Gregorian calendar, as a Julian day number (H. Hinnant's days_from_civil).
qint64 julianDay(qint64 y, qint64 m, qint64 d)
{
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe + 1721120; // 1721120: Julian day of 0000-03-01
}

} // namespace

QDate rolledDate(qint64 year, qint64 month, qint64 day)
{
    if (year <= -kLimit || year >= kLimit || month <= -kLimit || month >= kLimit || day <= -kLimit || day >= kLimit)
        return {};
    const qint64 months = year * 12 + (month - 1);
    const qint64 y = floorDiv(months, 12);
    const qint64 m = months - y * 12 + 1;
    // QDate holds years that fit an int; keep well inside that.
    if (y <= -(qint64(1) << 30) || y >= (qint64(1) << 30))
        return {};
    return QDate::fromJulianDay(julianDay(y, m, 1) + day - 1);
}
