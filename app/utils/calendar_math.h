#pragma once
// Calendar arithmetic on plain numbers, as the date rules of the event data need it.
#include "mirelune_export.h"

#include <QDate>

// The date named by year, month and day, rolling over like calendar arithmetic:
// month 13 is January of the next year, month 0 December of the previous one,
// day 0 the last day of the previous month, day 31 of a 30-day month the 1st of the next.
// Years are astronomical (year 0 is the year before 1). An invalid QDate when the
// result lies beyond the years QDate can hold.
MIRELUNE_EXPORT QDate rolledDate(qint64 year, qint64 month, qint64 day);
