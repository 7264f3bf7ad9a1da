#pragma once
// Clock::now() held at one moment while the pin lives, back on the system clock after it, so a
// failed check cannot leave a later test on a pinned day.
#include "clock.h"

#include <QDateTime>

class PinnedClock
{
public:
    explicit PinnedClock(const QDateTime &moment) { Clock::pin(moment); }
    ~PinnedClock() { Clock::pin(std::nullopt); }
    PinnedClock(const PinnedClock &) = delete;
    PinnedClock &operator=(const PinnedClock &) = delete;

    // Time passing within a test.
    void moveTo(const QDateTime &moment) { Clock::pin(moment); }
};
