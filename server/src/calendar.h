#pragma once
// The server's side of dates: its time zone, ISO texts and where an event sits in the list.
// The recurrence rules themselves are shared with the client (recurrence.h).
#include "recurrence.h"

#include <cstdint>
#include <string>

namespace mirelune::cal {

// Wall time in the server's zone (set once at start-up, before threads exist).
void useTimeZone(const std::string &ianaName);
std::string isoLocal(int64_t epoch);   // 2025-03-08T09:00:00
std::string isoDate(int jd);           // 2025-03-08

// Where the event sits in the list: upcoming ones by next date, past one-offs after them.
int64_t sortKey(const DateRule &r, int todayJd);
inline constexpr int64_t kPastSortBase = 100000000;
std::string daysDisplayText(const DateRule &r, int todayJd);

} // namespace mirelune::cal
