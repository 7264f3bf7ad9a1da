/*
 * Turns a client's event save body into an EventInput, and a stored event back into the JSON the
 * client reads. parseEventInput walks the body in a fixed order and throws HttpError 400 through
 * bad at the first unknown key, wrong type or out-of-range value, so any input it returns has
 * passed every check made here. The helpers treat a missing key and a JSON null alike and supply
 * defaults. eventJson reads an EventRow with its EventDetail and derives the days text, a reminder
 * summary and the earliest next firing.
 */
#include "event_json.h"

#include "core.h"
#include "lunar_table.h"

namespace mirelune {

namespace {

// Every rejection goes through here, so parsing stops at the first problem and the client sees a
// single message.
[[noreturn]] void bad(const std::string &msg) { throw HttpError(400, msg); }

// Each key of `o` must be one of `allowed`, compared as whole strings so case matters; the first
// key that is not ends parsing, with `where` naming the level.
void onlyKeys(const Json &o, std::initializer_list<const char *> allowed, const std::string &where) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        for (const char *a : allowed) ok = ok || it.key() == a;
        if (!ok) bad(where + "包含不支持的字段: " + it.key());
    }
}

// A key set to JSON null counts as absent, so {"tag": null} takes the same default as leaving tag
// out.
bool present(const Json &o, const char *k) { return o.contains(k) && !o[k].is_null(); }

// Only JSON integers pass: 5 is accepted, while 5.0 or "5" is rejected even though each has an
// integer value.
std::optional<int64_t> optInt(const Json &o, const char *k) {
    if (!present(o, k)) return std::nullopt;
    if (!o[k].is_number_integer()) bad(std::string("字段类型错误: ") + k + " 应为整数");
    // get<int64_t>() would wrap an unsigned value above 2^63 into a negative one.
    if (o[k].is_number_unsigned() && o[k].get<uint64_t>() > uint64_t(INT64_MAX))
        bad(std::string("字段超出范围: ") + k);
    return o[k].get<int64_t>();
}

// Any non-string value, numbers included, is rejected rather than converted.
std::optional<std::string> optStr(const Json &o, const char *k) {
    if (!present(o, k)) return std::nullopt;
    if (!o[k].is_string()) bad(std::string("字段类型错误: ") + k + " 应为文本");
    return o[k].get<std::string>();
}

// Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx): "中a" is
// four bytes and counts as 2. The bytes themselves are not validated.
size_t utf8Length(const std::string &s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// A missing or null key yields `dflt` without the range check; a present value must lie in [lo,
// hi], which also makes the narrowing to int lossless.
int ranged(const Json &o, const char *k, int lo, int hi, int dflt, const std::string &msg) {
    auto v = optInt(o, k);
    if (!v) return dflt;
    if (*v < lo || *v > hi) bad(msg);
    return int(*v);
}

} // namespace

EventInput parseEventInput(const Json &b) {
    if (!b.is_object()) bad("请求体必须是JSON对象");
    onlyKeys(b,
             {"title", "description", "category", "tag", "solarYear", "solarMonth", "solarDay", "lunarYear",
              "lunarMonth", "lunarDay", "repeatType", "repeatInterval", "status", "userId", "reminderConfigs",
              "customDataList", "deleteOldCustomFields"},
             "请求");
    EventInput in;
    auto title = optStr(b, "title");
    // A missing, null or empty title is refused; the 100 limit is in characters as utf8Length
    // counts them.
    if (!title || title->empty()) bad("请输入事件标题");
    if (utf8Length(*title) > 100) bad("事件标题不能超过100个字符");
    in.title = *title;
    in.description = optStr(b, "description");
    if (in.description && utf8Length(*in.description) > 2000) bad("事件描述不能超过2000个字符");
    // The length check runs first, then an empty description is dropped so it is kept as none
    // rather than "".
    if (in.description && in.description->empty()) in.description.reset();
    in.category = ranged(b, "category", 1, 6, 1, "事件分类无效");
    in.tag = optStr(b, "tag").value_or("");
    if (utf8Length(in.tag) > 20) bad("标签不能超过20个字符");
    optInt(b, "userId"); // the owner is always the signed-in user; the value is only type-checked

    // Any one of a calendar's three keys selects it, so a body with only solarYear already counts
    // as solar.
    const bool hasSolar = present(b, "solarMonth") || present(b, "solarDay") || present(b, "solarYear");
    const bool hasLunar = present(b, "lunarMonth") || present(b, "lunarDay") || present(b, "lunarYear");
    // Exactly one calendar must appear: both or neither fail with the same message.
    if (hasSolar == hasLunar) bad("请提供阳历或农历日期中的一种");
    in.lunar = hasLunar;
    const char *ky = in.lunar ? "lunarYear" : "solarYear";
    const char *km = in.lunar ? "lunarMonth" : "solarMonth";
    const char *kd = in.lunar ? "lunarDay" : "solarDay";
    auto y = optInt(b, ky), m = optInt(b, km), d = optInt(b, kd);
    // Month and day are required, while the year may be left out and then stays nullopt in the
    // input.
    if (!m || !d) bad("日期不完整");
    if (y && (*y < lunar_table::kFirstYear || *y > lunar_table::kLastYear)) bad("年份应在1900-2100之间");
    // These are coarse bounds only; whether the day exists in that month and year is left to
    // cal::validDate below.
    if (*m < -12 || *m > 12 || *d < 1 || *d > 31) bad("日期无效");
    if (y) in.year = int(*y);
    in.month = int(*m);
    in.day = int(*d);
    cal::DateRule rule;
    rule.lunar = in.lunar;
    rule.year = in.year;
    rule.month = in.month;
    rule.day = in.day;
    if (!cal::validDate(rule)) bad(in.lunar ? "农历日期无效" : "日期无效");

    auto rt = optStr(b, "repeatType").value_or("NONE");
    auto rep = cal::parseRepeat(rt);
    if (!rep) bad("重复类型无效: " + rt);
    in.repeat = *rep;
    in.interval = ranged(b, "repeatInterval", 0, 999, 0, "重复间隔应在0-999之间");
    in.status = optStr(b, "status").value_or("ACTIVE");
    if (in.status != "ACTIVE" && in.status != "COMPLETED") bad("事件状态无效");

    if (present(b, "reminderConfigs")) {
        const Json &rc = b["reminderConfigs"];
        if (!rc.is_array()) bad("字段类型错误: reminderConfigs 应为数组");
        // At most 10 reminders. `pos` counts from 1 and is the default order, so three reminders
        // without reminderOrder get orders 1, 2 and 3.
        if (rc.size() > 10) bad("每个事件最多10个提醒");
        int pos = 0;
        for (const Json &r : rc) {
            ++pos;
            if (!r.is_object()) bad("提醒配置格式错误");
            onlyKeys(r,
                     {"id", "eventId", "reminderDays", "reminderTime", "reminderOrder", "type", "sendSms",
                      "sendEmail", "sendVoice", "sendWechat", "sendAppPush"},
                     "提醒配置");
            // Both ids are only type-checked and then dropped, since a save rewrites the reminders
            // as sent.
            optInt(r, "id");
            optInt(r, "eventId");
            ReminderInput ri;
            ri.days = ranged(r, "reminderDays", 0, cal::kMaxReminderDays, 0, "提前天数应在0-365之间");
            ri.time = optStr(r, "reminderTime").value_or("09:00");
            if (cal::parseTimeOfDay(ri.time) < 0) bad("提醒时间格式应为HH:MM");
            ri.order = ranged(r, "reminderOrder", 0, 1000, pos, "提醒顺序无效");
            ri.sms = ranged(r, "sendSms", 0, 1, 0, "发送方式取值应为0或1");
            ri.email = ranged(r, "sendEmail", 0, 1, 0, "发送方式取值应为0或1");
            ri.voice = ranged(r, "sendVoice", 0, 1, 0, "发送方式取值应为0或1");
            ri.wechat = ranged(r, "sendWechat", 0, 1, 0, "发送方式取值应为0或1");
            ri.app = ranged(r, "sendAppPush", 0, 1, 0, "发送方式取值应为0或1");
            // A single channel name stands in for the flags.
            if (auto t = optStr(r, "type"); t && !(ri.sms | ri.email | ri.voice | ri.wechat | ri.app)) {
                // Example: {"type":"email"} with no send flags sets email to 1; when any send flag
                // is already 1, the type is ignored.
                if (*t == "sms") ri.sms = 1;
                else if (*t == "email") ri.email = 1;
                else if (*t == "voice") ri.voice = 1;
                else if (*t == "wechat") ri.wechat = 1;
                else if (*t == "app") ri.app = 1;
                else bad("提醒方式无效: " + *t);
            }
            in.reminders.push_back(ri);
        }
    }
    if (present(b, "customDataList")) {
        const Json &cl = b["customDataList"];
        if (!cl.is_array()) bad("字段类型错误: customDataList 应为数组");
        // Up to 50 entries. Here `pos` counts from 0, unlike reminders, so default orders are 0,
        // 1, 2 and so on.
        if (cl.size() > 50) bad("自定义信息最多50条");
        int pos = 0;
        for (const Json &c : cl) {
            if (!c.is_object()) bad("自定义信息格式错误");
            onlyKeys(c, {"id", "eventId", "dataKey", "dataValue", "dataOrder", "dataType", "isNew"}, "自定义信息");
            optInt(c, "eventId");
            if (present(c, "isNew") && !c["isNew"].is_boolean()) bad("字段类型错误: isNew 应为布尔值");
            CustomInput ci;
            // The id is kept so that an update can match an existing entry; eventId and isNew are
            // only type-checked.
            ci.id = optInt(c, "id");
            auto k = optStr(c, "dataKey"), v = optStr(c, "dataValue");
            // The name must be non-empty text, while the value may be an empty string as long as
            // it is present.
            if (!k || k->empty() || !v) bad("自定义信息的名称和值不能为空");
            if (utf8Length(*k) > 50 || utf8Length(*v) > 500) bad("自定义信息过长");
            ci.key = *k;
            ci.value = *v;
            ci.order = ranged(c, "dataOrder", 0, 1000, pos, "自定义信息顺序无效");
            ci.type = optStr(c, "dataType").value_or("text");
            // This limit counts bytes, not characters as the other limits do.
            if (ci.type.size() > 20) bad("自定义信息类型无效");
            in.customs.push_back(ci);
            ++pos;
        }
    }
    if (present(b, "deleteOldCustomFields")) {
        if (!b["deleteOldCustomFields"].is_boolean()) bad("字段类型错误: deleteOldCustomFields 应为布尔值");
        in.deleteOldCustomFields = b["deleteOldCustomFields"].get<bool>();
    }
    return in;
}


// Only the date keys of the event's own calendar are written, and the year only when one is
// stored; a missing description is sent as an empty string.
Json eventJson(const EventRow &e, const EventDetail &d, int todayJd) {
    const auto rule = e.rule();
    Json j;
    j["id"] = e.id;
    j["title"] = e.title;
    j["category"] = e.category;
    j["description"] = e.description.value_or("");
    j["tag"] = e.tag;
    j["daysDisplayText"] = cal::daysDisplayText(rule, todayJd);
    const char *py = e.lunar ? "lunarYear" : "solarYear";
    if (e.year) j[py] = *e.year;
    j[e.lunar ? "lunarMonth" : "solarMonth"] = e.month;
    j[e.lunar ? "lunarDay" : "solarDay"] = e.day;
    j["repeatType"] = e.repeatType;
    j["repeatInterval"] = e.interval;
    j["status"] = e.status;
    j["userId"] = e.userId;

    Json configs = Json::array();
    std::optional<int64_t> nextFire;
    std::string reminderText = "未设置提醒";
    for (const auto &c : d.reminders) {
        Json r;
        r["id"] = c.id;
        r["eventId"] = e.id;
        r["reminderDays"] = c.days;
        r["reminderTime"] = c.time;
        r["reminderOrder"] = c.order;
        // One channel name is chosen by priority sms, voice, email, wechat, then app: flags for
        // email and voice give "voice", and no flags at all give "app".
        r["type"] = c.sms ? "sms" : c.voice ? "voice" : c.email ? "email" : c.wechat ? "wechat" : "app";
        r["sendSms"] = c.sms;
        r["sendEmail"] = c.email;
        r["sendVoice"] = c.voice;
        r["sendWechat"] = c.wechat;
        // The summary comes from the first reminder in d.reminders: days 3 at "08:30" gives "提前3天
        // 08:30", days 0 gives "当天 08:30".
        if (configs.empty())
            reminderText = (c.days == 0 ? std::string("当天 ") : "提前" + std::to_string(c.days) + "天 ") + c.time;
        // Keeps the earliest nextFireAt over all reminders and skips those without one; if none
        // has one, nextReminderDate is left out.
        if (c.nextFireAt && (!nextFire || *c.nextFireAt < *nextFire)) nextFire = c.nextFireAt;
        configs.push_back(std::move(r));
    }
    // With two reminders the summary gains " 等2个提醒"; a single reminder's text stays as it is, and
    // with no reminders it stays "未设置提醒".
    if (configs.size() > 1) reminderText += " 等" + std::to_string(configs.size()) + "个提醒";
    j["reminder"] = reminderText;
    if (nextFire) j["nextReminderDate"] = cal::isoLocal(*nextFire);
    j["createdAt"] = cal::isoLocal(e.createdAt);
    j["updatedAt"] = cal::isoLocal(e.updatedAt);
    j["reminderConfigs"] = std::move(configs);

    Json customs = Json::array();
    for (const auto &c : d.customs) {
        Json x;
        x["id"] = c.id;
        x["dataKey"] = c.key;
        x["dataValue"] = c.value;
        x["dataOrder"] = c.order;
        x["dataType"] = c.type;
        customs.push_back(std::move(x));
    }
    j["customDataList"] = std::move(customs);
    return j;
}

} // namespace mirelune
