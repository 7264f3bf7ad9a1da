#pragma once
// The date keys of an event record, as the date texts and the lunar conversion read them. The
// record converts to this; the utilities stay below the records they serve.
#include <QDate>
#include <optional>

struct EventDate {
    std::optional<qint64> solarYear;
    std::optional<qint64> solarMonth;
    std::optional<qint64> solarDay;
    std::optional<qint64> lunarYear;
    std::optional<qint64> lunarMonth; // a negative number is the leap month of that number
    std::optional<qint64> lunarDay;
    QDate solarDate;
};
