#pragma once
// The user's events as an iCalendar file any calendar program can import: one all-day VEVENT per
// event, solar repeats as RRULEs, lunar dates as the solar days our rules give them (or RFC 7529
// Chinese-calendar rules), each reminder configuration as a VALARM.
#include "mirelune_export.h"
#include "event.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct IcsOptions {
    // Lunar dates are written as their solar days from 1 January of this year for this many years.
    int years = 10;
    // Lunar repeats as RSCALE=CHINESE rules instead of their solar days.
    bool rscale = false;
    // "This year" and the file's time stamp.
    QDate today;
    QDateTime stamp;
    // The backend origin, part of every UID: the same event of another backend is another entry.
    QString origin;
};

inline constexpr int kIcsMaxYears = 80;

// The calendar file (UTF-8, CRLF lines). An event whose date names no day at all is left out;
// written counts those that are in.
MIRELUNE_EXPORT QByteArray icsCalendar(const QList<Event> &events, const IcsOptions &options, int *written = nullptr);

// Writes the file whole or not at all (an old file stays as it was); yields the number of events
// in it. Raises Failure with a Chinese message when the file cannot be written.
MIRELUNE_EXPORT int writeIcsFile(const QString &fileName, const QList<Event> &events, const IcsOptions &options);

// Fetches the events and writes the file; the origin is the session's when the options have none.
// Raises Failure with a Chinese message: not signed in, the network, the file.
MIRELUNE_EXPORT QCoro::Task<int> exportIcsFile(QString fileName, IcsOptions options);
