// Reminder dispatch: fires each due reminder configuration over its channels and records the outcome.
#include "server.h"
#include "store.h"

#include <iostream>

namespace mirelune {

namespace {

struct DueConfig {
    int64_t configId;
    int days;
    std::string time;
    int order;
    int sms, email, voice, wechat;
    int64_t fireAt;
    EventRow event;
    std::string phone;
    std::optional<std::string> email_;
};

std::string noticeText(const EventRow &e, int days) {
    std::string when = days == 0 ? "今天" : std::to_string(days) + "天后";
    return "【Mirelune】提醒：" + when + "是「" + e.title + "」。";
}

} // namespace

DispatchStats App::dispatchDue() {
    // One pass at a time, so a slow gateway cannot make two passes fire the same reminder.
    std::lock_guard guard(dispatchMu_);
    DispatchStats stats;
    const int64_t now = clock_->now();
    auto c = db_->acquire();
    std::vector<DueConfig> due;
    {
        auto s = c->prepare(std::string("SELECT rc.id, rc.days, rc.time, rc.ord, rc.send_sms, rc.send_email, "
                                        "rc.send_voice, rc.send_wechat, rc.next_fire_at, u.phone, u.email, ") +
                            "e.id, e.user_id, e.title, e.description, e.category, e.tag, e.lunar, e.year, e.month, "
                            "e.day, e.repeat_type, e.repeat_interval, e.status, e.created_at, e.updated_at "
                            "FROM reminder_configs rc JOIN events e ON e.id=rc.event_id JOIN users u ON u.id=e.user_id "
                            "WHERE rc.next_fire_at IS NOT NULL AND rc.next_fire_at<=? ORDER BY rc.next_fire_at LIMIT 500");
        s.bind(now);
        while (s.step()) {
            DueConfig d{s.i64(0), s.i32(1), s.text(2), s.i32(3), s.i32(4), s.i32(5), s.i32(6), s.i32(7), s.i64(8),
                        readEventRow(s, 11), s.text(9), s.optText(10)};
            due.push_back(std::move(d));
        }
    }
    for (const auto &d : due) {
        ++stats.configsFired;
        Notice n{d.phone, d.email_.value_or(""), d.event.title, noticeText(d.event, d.days)};
        struct Ch {
            int on;
            const char *name;
            Channel *gw;
        } channels[] = {{d.sms, "SMS", gw_.sms.get()},
                        {d.voice, "VOICE", gw_.voice.get()},
                        {d.email, "EMAIL", gw_.email.get()},
                        {d.wechat, "WECHAT", gw_.wechat.get()}};
        for (const auto &ch : channels) {
            if (!ch.on || !ch.gw) continue;
            SendResult r;
            try {
                r = ch.gw->send(n);
            } catch (const std::exception &e) {
                r = {"FAILED", "", std::string("发送异常: ") + e.what()};
            }
            if (r.status != "SENT" && r.status != "SUBMITTED" && r.error.empty()) r.error = "发送失败";
            const std::string summary = r.status == "SENT" ? "发送成功" : r.status == "SUBMITTED" ? "已提交，等待回执" : "发送失败: " + r.error;
            Tx tx(*c);
            c->prepare("INSERT INTO reminder_records(user_id, event_id, event_title, reminder_at, channel, status, "
                       "config_id, days, time, ord, result, error_message, summary, created_at, updated_at) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                .bind(d.event.userId).bind(d.event.id).bind(d.event.title).bind(now).bind(ch.name).bind(r.status)
                .bind(d.configId).bind(d.days).bind(d.time).bind(d.order)
                .bind(r.detail.empty() ? std::optional<std::string>() : std::optional<std::string>(r.detail))
                .bind(r.error.empty() ? std::optional<std::string>() : std::optional<std::string>(r.error))
                .bind(summary).bind(now).bind(now)
                .exec();
            const int64_t recordId = c->lastInsertId();
            if (std::string(ch.name) == "SMS" || std::string(ch.name) == "VOICE") {
                c->prepare("INSERT INTO usage_records(user_id, type, phone, event_id, reminder_record_id, event_title, "
                           "status, error_message, created_at) VALUES(?,?,?,?,?,?,?,?,?)")
                    .bind(d.event.userId).bind(ch.name).bind(d.phone).bind(d.event.id).bind(recordId)
                    .bind(d.event.title).bind(r.status)
                    .bind(r.error.empty() ? std::optional<std::string>() : std::optional<std::string>(r.error))
                    .bind(now)
                    .exec();
            }
            tx.commit();
            ++stats.deliveries;
        }
        // Missed firings (the server was down) are not replayed: the next one is after now.
        auto next = cal::nextFireAfter(d.event.rule(), d.days, parseTimeOfDay(d.time), now);
        c->prepare("UPDATE reminder_configs SET next_fire_at=? WHERE id=?").bind(next).bind(d.configId).exec();
        listCache_.invalidate(d.event.userId); // the event's next reminder date moved
    }
    if (stats.configsFired)
        std::cerr << "reminder dispatch: " << stats.configsFired << " reminders, " << stats.deliveries << " deliveries"
                  << std::endl;
    return stats;
}

} // namespace mirelune
