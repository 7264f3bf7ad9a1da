#pragma once
// Events as the client sends and reads them: the save body checked into an input, rows into JSON.
#include "event_store.h"

#include <nlohmann/json.hpp>

namespace mirelune {

using Json = nlohmann::ordered_json;

// Throws HttpError 400 with a Chinese message on any wrong key, type or value.
EventInput parseEventInput(const Json &body);
Json eventJson(const EventRow &e, const EventDetail &d, int todayJd);

} // namespace mirelune
