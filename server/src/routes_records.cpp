// What happened and what it cost: delivery records of an event, SMS and voice usage, feedback.
#include "calendar.h"
#include "dispatch_store.h"
#include "routes.h"
#include "usage_store.h"

#include <map>

namespace mirelune {

using namespace http;

namespace {

// Empty optionals become JSON null, so every key set through opt is present in the reply, holding
// either the value or null.
Json opt(const std::optional<std::string> &v) { return v ? Json(*v) : Json(nullptr); }
Json opt(const std::optional<int64_t> &v) { return v ? Json(*v) : Json(nullptr); }

// Holds a reference to the route context, so ctx must outlive every handler bound to this object.
struct RecordRoutes {
    RouteContext &ctx;
    explicit RecordRoutes(RouteContext &c) : ctx(c) {}

    // Lists up to 200 delivery records of one event. The event is looked up under the caller's id
    // first, so another user's event answers 404 rather than an empty list.
    void records(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        // The route regex allows at most 15 digits, so std::stoll cannot overflow here.
        const int64_t eventId = std::stoll(req.matches[1].str());
        if (!EventStore(*c).find(eventId, u.id)) throw HttpError(404, "事件不存在");
        // Maps a channel code to its display text and to the one result key that receives the
        // record's result. An unknown channel gets empty text and matches no key.
        static const std::map<std::string, std::pair<const char *, const char *>> kChannels = {
            {"SMS", {"短信", "smsResult"}},
            {"VOICE", {"电话", "voiceResult"}},
            {"EMAIL", {"邮件", "emailResult"}},
            {"WECHAT", {"微信", "wechatResult"}}};
        Json arr = Json::array();
        for (const auto &rec : DispatchStore(*c).records(eventId, u.id, 200)) {
            auto it = kChannels.find(rec.channel);
            auto ch = it != kChannels.end() ? it->second : std::pair<const char *, const char *>{"", ""};
            Json r;
            r["id"] = rec.id;
            r["eventId"] = rec.eventId;
            r["eventTitle"] = rec.eventTitle;
            r["reminderDate"] = cal::isoLocal(rec.reminderAt);
            r["reminderType"] = rec.channel;
            r["reminderTypeText"] = ch.first;
            r["status"] = rec.status;
            r["reminderConfigId"] = opt(rec.configId);
            r["reminderDays"] = opt(rec.days);
            r["reminderTime"] = opt(rec.time);
            r["reminderOrder"] = opt(rec.order);
            // All four result keys are always present, and only the one named for the channel
            // carries the result. For example, a VOICE record fills voiceResult and leaves
            // smsResult, emailResult and wechatResult null.
            for (const char *k : {"smsResult", "voiceResult", "emailResult", "wechatResult"})
                r[k] = std::string(k) == ch.second ? opt(rec.result) : Json(nullptr);
            r["errorMessage"] = opt(rec.error);
            r["resultSummary"] = opt(rec.summary);
            r["createdAt"] = cal::isoLocal(rec.createdAt);
            r["updatedAt"] = cal::isoLocal(rec.updatedAt);
            arr.push_back(std::move(r));
        }
        reply(res, 200, arr);
    }

    // Pages the caller's usage rows of one type. page is zero-based, as hasPrevious shows, and
    // size is bounded by intParam to between 1 and 100.
    void usage(const httplib::Request &req, httplib::Response &res, const char *type) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        const int64_t page = intParam(req, "page", 0, 0, 1000000);
        const int64_t size = intParam(req, "size", 10, 1, 100);
        auto p = UsageStore(*c).page(u.id, type, page, size);
        Json content = Json::array();
        for (const auto &rec : p.rows) {
            Json r;
            r["id"] = rec.id;
            r["userId"] = rec.userId;
            r["type"] = rec.type;
            r["phone"] = rec.phone;
            r["eventId"] = opt(rec.eventId);
            r["reminderRecordId"] = opt(rec.reminderRecordId);
            r["eventTitle"] = opt(rec.eventTitle);
            r["status"] = rec.status;
            r["errorMessage"] = opt(rec.error);
            r["createdAt"] = cal::isoLocal(rec.createdAt);
            content.push_back(std::move(r));
        }
        // Ceiling division: 23 rows at size 10 gives (23+9)/10 = 3 pages. Zero rows gives 0 pages,
        // so hasNext is false even on page 0.
        const int64_t pages = (p.total + size - 1) / size;
        Json j;
        j["content"] = std::move(content);
        j["page"] = page;
        j["size"] = size;
        j["totalElements"] = p.total;
        j["totalPages"] = pages;
        // A page past the end reports no next page but still reports a previous one.
        j["hasNext"] = page + 1 < pages;
        j["hasPrevious"] = page > 0;
        reply(res, 200, j);
    }
    void smsUsage(const httplib::Request &req, httplib::Response &res) { usage(req, res, "SMS"); }
    void voiceUsage(const httplib::Request &req, httplib::Response &res) { usage(req, res, "VOICE"); }

    // Validates a feedback body and stores it with the context clock's time. The allowed keys are
    // checked before any field is read.
    void feedback(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        Json b = bodyObject(req);
        onlyKeys(b, {"type", "content", "contact"});
        const std::string type = text(b, "type", "请选择反馈类型");
        if (type != "suggestion" && type != "bug" && type != "complaint" && type != "other")
            throw HttpError(400, "反馈类型无效");
        const std::string content = text(b, "content", "请输入反馈内容");
        if (content.empty()) throw HttpError(400, "请输入反馈内容");
        // Lengths count UTF-8 characters, not bytes, so 1000 CJK characters (3000 bytes) still
        // pass.
        if (utf8Length(content) > 1000) throw HttpError(400, "反馈内容不能超过1000个字符");
        auto contact = optText(b, "contact");
        // Contact is optional. When it is present it is capped at 100 characters, and when absent
        // it is passed on as absent.
        if (contact && utf8Length(*contact) > 100) throw HttpError(400, "联系方式不能超过100个字符");
        const int64_t id = FeedbackStore(*c).add(u.id, type, content, contact, ctx.now());
        reply(res, 200, Json{{"message", "反馈提交成功"}, {"data", Json{{"id", id}}}});
    }
};

} // namespace

// Registers the four handlers. All of them are bound to the one RecordRoutes held in this
// shared_ptr.
void installRecordRoutes(httplib::Server &srv, RouteContext &ctx) {
    auto a = std::make_shared<RecordRoutes>(ctx);
    using R = RecordRoutes;
    // The {1,15} digit limit is what keeps the id within int64 for std::stoll in records.
    srv.Get(R"(/api/event/([0-9]{1,15})/reminder-records)", RouteContext::bind(a, &R::records));
    srv.Get("/api/usage/sms", RouteContext::bind(a, &R::smsUsage));
    srv.Get("/api/usage/voice", RouteContext::bind(a, &R::voiceUsage));
    srv.Post("/api/feedback", RouteContext::bind(a, &R::feedback));
}

} // namespace mirelune
