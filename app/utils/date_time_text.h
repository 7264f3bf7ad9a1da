#pragma once
// ISO-8601 date-times as the backend and the stored session write them.
#include "mirelune_export.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Local time as "YYYY-MM-DDTHH:MM:SS.mmm" (no zone); a UTC moment gets a trailing "Z".
MIRELUNE_EXPORT QString isoDateTimeText(const QDateTime &moment);

// Lenient ISO-8601 reading: "T" or a blank between date and time, seconds and fraction optional,
// up to 6+ fraction digits (kept to milliseconds), "Z" or ±HH[:]MM, or a date alone.
// nullopt when the text is not such a date-time.
MIRELUNE_EXPORT std::optional<QDateTime> parseIsoDateTime(const QString &text);
