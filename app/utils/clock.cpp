/*
 * now() gives the pinned moment when set, otherwise system time.
 */
#include "clock.h"

std::optional<QDateTime> Clock::s_pinned;

QDateTime Clock::now()
{
    return s_pinned ? *s_pinned : QDateTime::currentDateTime();
}

void Clock::pin(std::optional<QDateTime> moment)
{
    s_pinned = std::move(moment);
}
