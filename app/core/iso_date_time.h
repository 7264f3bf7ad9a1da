#pragma once
// An ISO 8601 date-time read into its calendar fields. The QDateTime is made on demand:
// every local-time conversion costs about a microsecond here (glibc re-reads the zone rule),
// which a page of events with three date-times each would pay thirty times over.
#include "mirelune_export.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>
#include <string_view>

class MIRELUNE_EXPORT IsoDateTime
{
public:
    QDate date;
    QTime time;
    bool utc = false; // the text named a zone: fields are the UTC moment

    // The forms parseIsoDateTime (date_time_text.h) reads: "T" or a blank between date and time,
    // seconds and fraction optional, "Z" or ±HH[:]MM, or a date alone. nullopt for anything else.
    static std::optional<IsoDateTime> parse(QStringView text);
    // The same from UTF-8 bytes, as JSON holds them (no QString on the way).
    static std::optional<IsoDateTime> parse(std::string_view utf8);

    // Local time as written, or the UTC moment of a zoned text.
    QDateTime toDateTime() const { return QDateTime(date, time, utc ? Qt::UTC : Qt::LocalTime); }
    // "YYYY-MM-DDTHH:MM:SS.mmm", with "Z" for a UTC moment.
    QString toString() const;

    bool operator==(const IsoDateTime &) const = default;
};
