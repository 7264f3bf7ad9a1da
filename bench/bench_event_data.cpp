// A page of ten full events into records; one lunar conversion inside and beyond the table.
#include "event.h"
#include "lunar_calendar.h"

#include <QDateTime>
#include <benchmark/benchmark.h>

namespace {

// Builds one event the way a page entry carries it: three reminder configs with ids i*10+1 to
// i*10+3 and reminderDays 0 to 2 (only the second sends voice), three custom entries, a category
// cycling 1 to 6, and a solar date on day 8 of month i%12+1 next year, with the lunar fields null.
// For i = 3: id 1003, category 4, month 4, configs 31, 32 and 33.
Json fullEvent(int i)
{
    Json configs = Json::array();
    for (int k = 1; k <= 3; ++k) {
        configs.push_back({{"id", i * 10 + k}, {"eventId", i}, {"reminderDays", k - 1}, {"reminderTime", "09:00"},
                           {"reminderOrder", k}, {"type", "sms"}, {"sendSms", 1}, {"sendEmail", 0},
                           {"sendVoice", k == 2 ? 1 : 0}, {"sendWechat", 0}});
    }
    Json custom = Json::array();
    for (int k = 1; k <= 3; ++k)
        custom.push_back({{"dataKey", "礼物" + std::to_string(k)}, {"dataValue", "一束花和一张贺卡"}, {"dataOrder", k}});
    return {{"id", 1000 + i},
            {"title", "妈妈的生日"},
            {"category", i % 6 + 1},
            {"description", "记得提前订蛋糕，晚上一起吃饭。"},
            {"reminder", "还有12天"},
            {"tag", "家人"},
            {"daysDisplayText", "还有 12 天"},
            {"solarYear", QDate::currentDate().year() + 1}, // ahead: daysUntil needs its midnight
            {"solarMonth", i % 12 + 1},
            {"solarDay", 8},
            {"lunarYear", nullptr},
            {"lunarMonth", nullptr},
            {"lunarDay", nullptr},
            {"repeatType", "YEARLY"},
            {"repeatInterval", 0},
            {"status", "ACTIVE"},
            {"userId", 42},
            {"nextReminderDate", "2025-09-14T09:00:00"},
            {"createdAt", "2025-01-02T03:04:05.678"},
            {"updatedAt", "2025-01-03T03:04:05.678"},
            {"reminderConfigs", configs},
            {"customDataList", custom}};
}

// Ten events (i from 0 to 9) wrapped as a paged response. Only "content" is read by the
// benchmarks; hasNext and totalElements keep the document shaped like a full page.
Json page()
{
    Json content = Json::array();
    for (int i = 0; i < 10; ++i)
        content.push_back(fullEvent(i));
    return {{"content", content}, {"hasNext", true}, {"totalElements", 37}};
}

// As the event list reads a page: from its decoded document, read in place (custom entries
// copied out as ordered JSON). Decoding stays outside the timing.
void BM_EventPageFromDecodedJson(benchmark::State &state)
{
    // The page is serialized and parsed once before the loop, so each iteration pays only for
    // building records. find("content") is dereferenced without a check because page() always
    // writes that key.
    const std::string text = page().dump();
    const std::optional<JsonDocument> doc = JsonDocument::parse(text);
    const JsonValue content = *doc->root().find("content");
    for (auto _ : state) {
        QList<Event> events;
        // Ten matches the page size, so append never reallocates inside the timed loop.
        events.reserve(10);
        // The moment is read once per page and handed to every fromJson. All ten records share one
        // reading moment, and its cost is counted once per iteration rather than ten times.
        const QDateTime now = Event::readingMoment();
        for (const JsonValue e : content.elements())
            events.append(Event::fromJson(e, now));
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_EventPageFromDecodedJson)->Unit(benchmark::kMicrosecond);

// Records from an ordered Json (what a caller holding one pays: it is written out and decoded).
void BM_EventPageParsedAndDropped(benchmark::State &state)
{
    const Json body = page();
    for (auto _ : state) {
        QList<Event> events;
        events.reserve(10);
        const QDateTime now = Event::readingMoment();
        // The same records are built from the ordered Json tree rather than from a decoded
        // document, so the two benchmarks differ only in the input type fromJson receives.
        for (const Json &e : body["content"])
            events.append(Event::fromJson(e, now));
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_EventPageParsedAndDropped)->Unit(benchmark::kMicrosecond);

void BM_EventPageFromText(benchmark::State &state)
{
    const std::string text = page().dump();
    for (auto _ : state) {
        // Here parsing sits inside the loop, so each iteration pays for decoding the text as well
        // as for building the records.
        const std::optional<JsonDocument> body = JsonDocument::parse(text);
        QList<Event> events;
        events.reserve(10);
        const QDateTime now = Event::readingMoment();
        for (const JsonValue e : body->root().find("content")->elements())
            events.append(Event::fromJson(e, now));
        benchmark::DoNotOptimize(events);
    }
    // Reports throughput as bytes of page text per second: iterations times the serialized length.
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
}
BENCHMARK(BM_EventPageFromText)->Unit(benchmark::kMicrosecond);

void BM_LunarToSolarInTable(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        // Walk over years and months so no lookup is served from one hot row.
        const int year = 1900 + (i * 37) % 201;
        const int month = i % 12 + 1;
        benchmark::DoNotOptimize(LunarCalendar::lunarToSolar(year, month, 15));
        ++i;
    }
}
BENCHMARK(BM_LunarToSolarInTable)->Unit(benchmark::kNanosecond);

void BM_LunarToSolarBeyondTable(benchmark::State &state)
{
    // One fixed date, year 2150, past every year the previous benchmark visits. Its timing unit is
    // microseconds rather than nanoseconds.
    for (auto _ : state)
        benchmark::DoNotOptimize(LunarCalendar::lunarToSolar(2150, 8, 15));
}
BENCHMARK(BM_LunarToSolarBeyondTable)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
