/*
 * Thin wrappers over IsoDateTime: writing passes only whether the moment's spec is UTC, and
 * reading trims surrounding whitespace before parsing.
 */
#include "date_time_text.h"

#include "iso_date_time.h"

QString isoDateTimeText(const QDateTime &moment)
{
    return IsoDateTime{moment.date(), moment.time(), moment.timeSpec() == Qt::UTC}.toString();
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const auto parsed = IsoDateTime::parse(QStringView(text).trimmed());
    if (!parsed)
        return std::nullopt;
    return parsed->toDateTime();
}
