#pragma once
// "Now" for every date rule of the client; tests pin it.
#include "mirelune_export.h"

#include <QDateTime>
#include <optional>

class MIRELUNE_EXPORT Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Pins now() to a fixed moment (tests); std::nullopt returns to the system clock.
    static void pin(std::optional<QDateTime> moment);

private:
    static std::optional<QDateTime> s_pinned;
};
