// Reminder dispatch: fires each due reminder configuration over its channels and records the outcome.
#include "server.h"
#include "dispatch_store.h"

#include <iostream>

namespace mirelune {

namespace {

std::string noticeText(const EventRow &e, int days) {
    std::string when = days == 0 ? "今天" : std::to_string(days) + "天后";
    return "【Mirelune】提醒：" + when + "是「" + e.title + "」。";
}

} // namespace

DispatchStats App::dispatchDue() {
    // One pass at a time in this process; other instances on the database are kept apart by claims.
    std::lock_guard guard(dispatchMu_);
    DispatchStats stats;
    const int64_t now = clock_->now();
    const std::string token = instanceId_ + ":" + std::to_string(++dispatchPass_);
    auto c = db_->acquire();
    DispatchStore store(*c);
    const std::vector<DueReminder> due = store.claim(now, cfg_.claimLeaseSec, token, 500);
    for (const auto &d : due) {
        Notice n{d.phone, d.email_.value_or(""), d.event.title, noticeText(d.event, d.days)};
        struct Ch {
            int on;
            const char *name;
            Channel *gw;
        } channels[] = {{d.sms, "SMS", gw_.sms.get()},
                        {d.voice, "VOICE", gw_.voice.get()},
                        {d.email, "EMAIL", gw_.email.get()},
                        {d.wechat, "WECHAT", gw_.wechat.get()}};
        std::vector<Delivery> out;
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
            out.push_back(Delivery{ch.name, r.status, r.detail.empty() ? std::nullopt : std::optional(r.detail),
                                   r.error.empty() ? std::nullopt : std::optional(r.error), summary});
        }
        // Missed firings (the server was down) are not replayed: the next one is after now.
        auto next = cal::nextFireAfter(d.event.rule(), d.days, parseTimeOfDay(d.time), now);
        if (!store.finish(d, out, next, token, now)) continue;
        ++stats.configsFired;
        stats.deliveries += int(out.size());
        listCache_.invalidate(d.event.userId); // the event's next reminder date moved
    }
    if (stats.configsFired)
        std::cerr << "reminder dispatch: " << stats.configsFired << " reminders, " << stats.deliveries << " deliveries"
                  << std::endl;
    return stats;
}

} // namespace mirelune
