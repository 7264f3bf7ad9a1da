// Event.fromJson and everything a screen derives from an event: no crash, no sanitizer report.
#include "date_formatter.h"
#include "event.h"
#include "fuzz_common.h"
#include "iso_date_time.h"
#include "lunar_calendar.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The date-time reader sees every input as text as well.
    IsoDateTime::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    const auto json = fuzzJson(data, size);
    if (!json)
        return 0;
    try {
        const Event e = Event::fromJson(*json);
        (void)e.toJson().dump();
        (void)DateFormatter::formatEventDate(e);
        (void)LunarCalendar::getCorrectDateForWeekday(e);
        (void)e.repeatText();
        (void)e.categoryColor();
        (void)e.customDataListValue();
        (void)e.reminderConfigsValue();
        (void)e.createdAtValue();
        // What the calendar and detail screens convert: the lunar numbers as given, when they fit.
        if (e.lunarMonth && e.lunarDay && *e.lunarMonth == int(*e.lunarMonth) && *e.lunarDay == int(*e.lunarDay))
            (void)LunarCalendar::lunarToSolar(e.lunarYear && *e.lunarYear == int(*e.lunarYear) ? int(*e.lunarYear) : 2025,
                                              int(*e.lunarMonth), int(*e.lunarDay));
    } catch (const Failure &) {
    }
    // The path of a page the reader owns: entries move out of the document.
    try {
        Json owned = *json;
        (void)Event::fromJson(std::move(owned), Event::readingMoment()).customDataListValue();
    } catch (const Failure &) {
    }
    return 0;
}
