// Bad input is refused with a 4xx JSON error in Chinese, never a 500, and the server keeps serving.
#include "security.h"
#include "test_server.h"

#include <gtest/gtest.h>

using namespace mirelune;
using namespace mirelune::test;

namespace {

// Returns true as soon as any byte is 0xE4 through 0xE9. These are the UTF-8 lead bytes of
// three-byte characters from U+4000 to U+9FFF, which include the common CJK ideographs. An empty
// or ASCII-only string gives false. Only single bytes are checked, so well-formedness is not.
bool hasChinese(const std::string &s) {
    for (unsigned char c : s)
        if (c >= 0xE4 && c <= 0xE9) return true;
    return false;
}

// Takes the object by value, so each row edits its own copy and the shared valid event stays
// unchanged. The key is added or overwritten. Passing nullptr stores a JSON null rather than
// removing the key, which is how the "no date" row clears solarMonth.
Json withKey(Json j, const std::string &k, Json v) {
    j[k] = std::move(v);
    return j;
}

// Puts exactly one reminder config into an otherwise valid solar event, so each reminder row fails
// only because of the reminder it carries.
Json withReminder(Json r) {
    Json j = solarEvent("测试", 2030, 5, 1);
    j["reminderConfigs"] = Json::array({std::move(r)});
    return j;
}

} // namespace

// Every row below must get its listed status and a JSON object whose message is a string with
// Chinese text. Afterwards the server must still answer and hold only the one event created here.
TEST(BadInput, RefusedWithChineseMessage) {
    TestServer s;
    const std::string token = s.signUp("13855550001");
    // Gives the update row an existing id to target, and is the single event the final count
    // expects.
    auto created = s.post("/api/event/create", solarEvent("已有", 2030, 5, 1), token);
    ASSERT_EQ(created.status, 200);
    const std::string id = std::to_string(created.json["id"].get<int64_t>());

    // Tokens that must not pass.
    const std::string forged = token.substr(0, token.size() - 2) + (token.back() == 'A' ? "BB" : "AA");
    // p1 is the first dot, which ends the header segment.
    const auto p1 = token.find('.');
    // The middle part runs from the first dot up to, but not including, the last one, so it keeps
    // its leading dot. The result is the rewritten header, the original payload and a trailing dot
    // with an empty signature.
    const std::string noneAlg = security::base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + token.substr(p1, token.rfind('.') - p1) + ".";
    security::Claims claims{1, 0, 4102444800, 0};
    // The claims are signed with a 40-character key of 'k's, and the row using this token expects
    // 401.
    const std::string otherKey = security::signJwt(std::string(40, 'k'), claims, "1");
    const std::string bearer = "Bearer ";

    const Json valid = solarEvent("正常", 2030, 5, 1);
    // One request as sent: the body is raw text, so rows can carry bodies that are not JSON at
    // all.
    struct Case {
        const char *name;
        std::string method, path, body;
        std::string auth; // full Authorization value; empty: none
        int status;
    };
    // Full Authorization value for the user signed up above, shared by every row that needs a
    // logged-in user.
    const std::string A = bearer + token;
    // Rows cover malformed bodies, wrong types and ranges, unknown fields, token failures, query
    // parameters and bad paths. They also cover integers past the signed 64-bit range, whose
    // expected 400 means they must be refused rather than wrapped into small or negative values.
    // The last row pads the description with 70000 characters and expects 413.
    const std::vector<Case> cases = {
        {"malformed JSON", "POST", "/api/event/create", "{\"title\": ", A, 400},
        {"not an object", "POST", "/api/event/create", "[1,2]", A, 400},
        {"empty body", "POST", "/api/event/create", "", A, 400},
        {"invalid UTF-8", "POST", "/api/event/create", "{\"title\":\"\xff\xfe\"}", A, 400},
        {"title is a number", "POST", "/api/event/create", withKey(valid, "title", 5).dump(), A, 400},
        {"empty title", "POST", "/api/event/create", withKey(valid, "title", "").dump(), A, 400},
        {"category is text", "POST", "/api/event/create", withKey(valid, "category", "1").dump(), A, 400},
        {"category out of range", "POST", "/api/event/create", withKey(valid, "category", 9).dump(), A, 400},
        {"month with a fraction", "POST", "/api/event/create", withKey(valid, "solarMonth", 3.5).dump(), A, 400},
        {"30 February", "POST", "/api/event/create", solarEvent("x", 2030, 2, 30).dump(), A, 400},
        {"year out of range", "POST", "/api/event/create", solarEvent("x", 1800, 2, 3).dump(), A, 400},
        {"leap month the year lacks", "POST", "/api/event/create", lunarEvent("x", 2030, -6, 1).dump(), A, 400},
        {"lunar day 31", "POST", "/api/event/create", lunarEvent("x", std::nullopt, 1, 31).dump(), A, 400},
        {"both calendars", "POST", "/api/event/create", withKey(valid, "lunarMonth", 1).dump(), A, 400},
        {"no date", "POST", "/api/event/create", withKey(valid, "solarMonth", nullptr).dump(), A, 400},
        {"unknown repeat", "POST", "/api/event/create", withKey(valid, "repeatType", "HOURLY").dump(), A, 400},
        {"unknown field", "POST", "/api/event/create", withKey(valid, "isAdmin", true).dump(), A, 400},
        {"reminders not an array", "POST", "/api/event/create", withKey(valid, "reminderConfigs", Json::object()).dump(), A, 400},
        {"flag as boolean", "POST", "/api/event/create", withReminder(withKey(reminderConfig(0, "09:00", 1, 0, 0, 0), "sendSms", true)).dump(), A, 400},
        {"bad time", "POST", "/api/event/create", withReminder(reminderConfig(0, "25:00", 1, 0, 0, 0)).dump(), A, 400},
        {"unknown reminder field", "POST", "/api/event/create", withReminder(withKey(reminderConfig(0, "09:00", 1, 0, 0, 0), "x", 1)).dump(), A, 400},
        {"custom entry without value", "POST", "/api/event/create", withKey(valid, "customDataList", Json::array({Json{{"dataKey", "k"}}})).dump(), A, 400},
        {"deleteOld as text", "PUT", "/api/event/update/" + id, withKey(valid, "deleteOldCustomFields", "true").dump(), A, 400},
        {"no token", "GET", "/api/auth/me", "", "", 401},
        {"no token on create", "POST", "/api/event/create", valid.dump(), "", 401},
        {"not bearer", "GET", "/api/auth/me", "", "Basic abc", 401},
        {"garbage token", "GET", "/api/auth/me", "", bearer + "abc.def", 401},
        {"forged signature", "GET", "/api/auth/me", "", bearer + forged, 401},
        {"alg none", "GET", "/api/auth/me", "", bearer + noneAlg, 401},
        {"other key", "GET", "/api/auth/me", "", bearer + otherKey, 401},
        {"page negative", "GET", "/api/event/getActive/page?page=-1&size=10", "", A, 400},
        {"page not a number", "GET", "/api/event/getActive/page?page=abc&size=10", "", A, 400},
        {"size too big", "GET", "/api/event/getActive/page?page=0&size=100000", "", A, 400},
        {"search not UTF-8", "GET", "/api/event/getActive/page?page=0&search=%FF%FE", "", A, 400},
        {"search ending inside a character", "GET", "/api/event/getActive/page?page=0&search=%E7%94", "", A, 400},
        {"search with a NUL", "GET", "/api/event/getActive/page?page=0&search=a%00b", "", A, 400},
        {"search as an overlong slash", "GET", "/api/event/getActive/page?page=0&search=%C0%AF", "", A, 400},
        {"showDailyData not boolean", "GET", "/api/event/getActive/page?page=0&showDailyData=yes", "", A, 400},
        {"calendar year too small", "GET", "/api/event/calendar/days?year=1800&month=1", "", A, 400},
        {"calendar month missing", "GET", "/api/event/calendar/days?year=2030", "", A, 400},
        {"id too long", "GET", "/api/event/get/99999999999999999999999", "", A, 404},
        {"id not a number", "GET", "/api/event/get/abc", "", A, 404},
        {"unknown path", "GET", "/api/nothing", "", A, 404},
        {"login wrong type", "POST", "/api/auth/login", R"({"username":13800138000,"password":"x"})", "", 400},
        {"login unknown field", "POST", "/api/auth/login", R"({"username":"a","password":"b","role":"admin"})", "", 400},
        {"sms bad phone", "POST", "/api/auth/send-sms", R"({"phoneNumber":"12345"})", "", 400},
        {"profile bad email", "PUT", "/api/auth/profile", R"({"username":"好名字","email":"not-an-email"})", A, 400},
        {"feedback bad type", "POST", "/api/feedback", R"({"type":"spam","content":"x","contact":null})", A, 400},
        {"feedback empty", "POST", "/api/feedback", R"({"type":"bug","content":"","contact":null})", A, 400},
        {"lunar month 2^64-1 (was stored as -1, a leap month)", "POST", "/api/event/create",
         R"({"title":"x","lunarMonth":18446744073709551615,"lunarDay":1})", A, 400},
        {"solar day 2^63", "POST", "/api/event/create", R"({"title":"x","solarMonth":1,"solarDay":9223372036854775808})", A, 400},
        {"category 2^64-1", "POST", "/api/event/create", withKey(valid, "category", uint64_t(-1)).dump(), A, 400},
        {"reminder days 2^63+1", "POST", "/api/event/create",
         withReminder(withKey(reminderConfig(0, "09:00", 1, 0, 0, 0), "reminderDays", uint64_t(1) << 63 | 1)).dump(), A, 400},
        {"body too large", "POST", "/api/event/create", withKey(valid, "description", std::string(70000, 'a')).dump(), A, 413},
    };
    for (const auto &c : cases) {
        // Labels any failure inside this iteration with the row's name.
        SCOPED_TRACE(c.name);
        httplib::Headers h;
        // An empty auth field sends no Authorization header at all, which the "no token" rows rely
        // on.
        if (!c.auth.empty()) h.emplace("Authorization", c.auth);
        // Every row, GET included, is sent with the application/json content type.
        auto r = s.raw(c.method, c.path, c.body, "application/json", h);
        // EXPECT reports a wrong status with the body and still checks the error's shape. The
        // ASSERTs below end the test at the first row whose answer is not a JSON object with a
        // string message.
        EXPECT_EQ(r.status, c.status) << r.body;
        ASSERT_TRUE(r.json.is_object()) << r.body;
        ASSERT_TRUE(r.json["message"].is_string()) << r.body;
        // The Json message converts to std::string for hasChinese.
        EXPECT_TRUE(hasChinese(r.json["message"])) << r.body;
    }
    // Still serving, and nothing was created by the refused requests.
    auto list = s.get("/api/event/getActive/page?page=0&size=10", token);
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.json["totalElements"], 1);
    // A valid feedback after all the refusals shows the server still accepts writes; its answer
    // wraps the stored record under "data".
    auto fb = s.post("/api/feedback", Json{{"type", "suggestion"}, {"content", "希望支持节气"}, {"contact", nullptr}}, token);
    EXPECT_EQ(fb.status, 200);
    EXPECT_TRUE(fb.json["data"].is_object());
}
