#pragma once
// Events, their reminders and custom entries: validation, storage and the JSON the client reads.
#include "calendar.h"
#include "db.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace mirelune {

using Json = nlohmann::ordered_json;

struct ReminderInput {
    int days = 0;
    std::string time = "09:00";
    int order = 1;
    int sms = 0, email = 0, voice = 0, wechat = 0, app = 0;
};

struct CustomInput {
    std::optional<int64_t> id;
    std::string key, value;
    int order = 0;
    std::string type = "text";
};

struct EventInput {
    std::string title;
    std::optional<std::string> description;
    int category = 1;
    std::string tag;
    bool lunar = false;
    std::optional<int> year;
    int month = 1, day = 1;
    cal::Repeat repeat = cal::Repeat::None;
    int interval = 0;
    std::string status = "ACTIVE";
    std::vector<ReminderInput> reminders;
    std::vector<CustomInput> customs;
    bool deleteOldCustomFields = false;
};

// Throws HttpError 400 with a Chinese message on any wrong key, type or value.
EventInput parseEventInput(const Json &body);

struct EventRow {
    int64_t id = 0, userId = 0;
    std::string title;
    std::optional<std::string> description;
    int category = 0;
    std::string tag;
    bool lunar = false;
    std::optional<int> year;
    int month = 1, day = 1;
    std::string repeatType;
    int interval = 0;
    std::string status;
    int64_t createdAt = 0, updatedAt = 0;

    cal::DateRule rule() const;
};

// Column list matching readEventRow.
extern const char *kEventColumns;
EventRow readEventRow(const Stmt &s, int first = 0);

std::optional<EventRow> loadEvent(Connection &c, int64_t id, int64_t userId);
int64_t insertEvent(Connection &c, int64_t userId, const EventInput &in, int64_t now);
void updateEvent(Connection &c, const EventRow &old, const EventInput &in, int64_t now);
Json renderEvent(Connection &c, const EventRow &e, int todayJd);
// Recomputes list positions that went stale when their next date passed.
// Returns true when any changed.
bool refreshSortKeys(Connection &c, int64_t userId, int todayJd);
bool isDaily(cal::Repeat r, int interval);
int parseTimeOfDay(const std::string &hhmm); // seconds, -1 when malformed

} // namespace mirelune
