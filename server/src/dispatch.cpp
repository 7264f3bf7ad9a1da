// Reminder dispatch: fires each due reminder configuration over its channels and records the outcome.
#include "app.h"
#include "dispatch_store.h"

#include <algorithm>
#include <future>
#include <iostream>
#include <latch>

namespace mirelune {

namespace {

// Reminders claimed at once: each batch is two write transactions; a crash loses at most one
// batch's firings in flight.
constexpr int kBatch = 500;

std::string noticeText(const EventRow &e, int days) {
    std::string when = days == 0 ? "今天" : std::to_string(days) + "天后";
    return "【Mirelune】提醒：" + when + "是「" + e.title + "」。";
}

Delivery deliveryOf(const char *channel, SendResult r) {
    if (r.status != "SENT" && r.status != "SUBMITTED" && r.error.empty()) r.error = "发送失败";
    const std::string summary = r.status == "SENT" ? "发送成功" : r.status == "SUBMITTED" ? "已提交，等待回执" : "发送失败: " + r.error;
    return Delivery{channel, r.status, r.detail.empty() ? std::nullopt : std::optional(r.detail),
                    r.error.empty() ? std::nullopt : std::optional(r.error), summary};
}

// A batch sent, waiting for its records. `fired` points into `due`.
struct Sent {
    std::vector<DueReminder> due;
    std::vector<Fired> fired;
    std::string token;
    int64_t now;
};

void recordSent(Database &db, const Sent &sent) {
    for (int attempt = 0;; ++attempt) {
        try {
            auto c = db.acquire();
            DispatchStore(*c).record(sent.fired, sent.token, sent.now);
            return;
        } catch (const std::exception &e) {
            // Once more: an event deleted while its reminder was sent fails the whole batch once.
            if (attempt == 1) {
                std::cerr << "reminder dispatch: " << sent.fired.size() << " reminders sent but not recorded: " << e.what()
                          << std::endl;
                throw;
            }
        }
    }
}

} // namespace

SendPool::~SendPool() {
    {
        std::lock_guard lk(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto &t : threads_) t.join();
}

void SendPool::post(std::function<void()> job) {
    std::lock_guard lk(mu_);
    queue_.push_back(std::move(job));
    if (queue_.size() > idle_ && int(threads_.size()) < limit_) threads_.emplace_back([this] { work(); });
    cv_.notify_one();
}

void SendPool::work() {
    std::unique_lock lk(mu_);
    for (;;) {
        ++idle_;
        cv_.wait(lk, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return; // stopping
        auto job = std::move(queue_.front());
        queue_.pop_front();
        lk.unlock();
        job();
        lk.lock();
    }
}

DispatchStats App::dispatchDue() {
    // One pass at a time in this process; other instances on the database are kept apart by claims.
    std::lock_guard guard(dispatchMu_);
    DispatchStats stats;
    const auto stopRequested = [this] {
        std::lock_guard lk(stopMu_);
        return stopping_;
    };
    std::future<void> recording;
    // Batch after batch until one comes back short: a backlog is worked off without waiting.
    for (;;) {
        const int64_t now = clock_->now();
        const std::string token = instanceId_ + ":" + std::to_string(++dispatchPass_);
        std::vector<DueReminder> due;
        std::vector<bool> held;
        if (stopRequested()) break;
        {
            auto c = db_->acquire();
            DispatchStore store(*c);
            due = store.claim(now, cfg_.claimLeaseSec, token, kBatch);
            if (due.empty()) break;
            // Nothing of this batch is taken yet: App::stop gives it back to another instance.
            if (stopRequested()) break;
            // Missed firings (the server was down) are not replayed: the next one is after now.
            std::vector<std::optional<int64_t>> next;
            next.reserve(due.size());
            for (const auto &d : due) next.push_back(cal::nextFireAfter(d.event.rule(), d.days, cal::parseTimeOfDay(d.time), now));
            held = store.take(due, next, token);
        }
        std::vector<Fired> fired;
        for (size_t i = 0; i < due.size(); ++i)
            if (held[i]) fired.push_back(Fired{&due[i], {}});
        for (const Fired &f : fired) listCache_.invalidate(f.reminder->event.userId); // next reminder date moved

        // Every send of the batch at once, each channel within its bound; the records wait for all.
        struct Ch {
            int DueReminder::*on;
            const char *name;
            Channel *gw;
            SendPool *pool;
        };
        const Ch channels[] = {{&DueReminder::sms, "SMS", gw_.sms.get(), &smsSends_},
                               {&DueReminder::voice, "VOICE", gw_.voice.get(), &voiceSends_},
                               {&DueReminder::email, "EMAIL", gw_.email.get(), &emailSends_},
                               {&DueReminder::wechat, "WECHAT", gw_.wechat.get(), &wechatSends_}};
        std::vector<Notice> notices;
        notices.reserve(fired.size());
        ptrdiff_t sends = 0;
        for (Fired &f : fired) {
            const DueReminder &d = *f.reminder;
            notices.push_back(Notice{d.phone, d.email_.value_or(""), d.event.title, noticeText(d.event, d.days),
                                     d.event.id, d.configId, d.fireAt});
            for (const Ch &ch : channels)
                if (d.*ch.on && ch.gw) f.out.push_back(Delivery{ch.name, "", {}, {}, {}});
            sends += ptrdiff_t(f.out.size());
        }
        std::latch done(sends);
        for (size_t i = 0; i < fired.size(); ++i) {
            for (Delivery &slot : fired[i].out) {
                const Ch &ch = *std::find_if(std::begin(channels), std::end(channels),
                                             [&](const Ch &c) { return slot.channel == c.name; });
                ch.pool->post([this, &slot, &done, &n = notices[i], ch] {
                    SendResult r;
                    try {
                        r = ch.gw->send(n);
                    } catch (const std::exception &e) {
                        r = {"FAILED", "", std::string("发送异常: ") + e.what()};
                    } catch (...) {
                        r = {"FAILED", "", "发送异常"};
                    }
                    slot = deliveryOf(ch.name, std::move(r));
                    metrics_.send(slot.channel, slot.status);
                    done.count_down();
                });
            }
        }
        done.wait();

        // The records are written while the next batch is claimed and sent.
        if (recording.valid()) recording.get();
        const bool last = int(due.size()) < kBatch || stopRequested();
        stats.configsFired += int(fired.size());
        stats.deliveries += int(sends);
        auto sent = std::make_shared<Sent>(Sent{std::move(due), std::move(fired), token, now});
        recording = std::async(std::launch::async, [this, sent] { recordSent(*db_, *sent); });
        if (last) break;
    }
    if (recording.valid()) recording.get();
    if (stats.configsFired)
        std::cerr << "reminder dispatch: " << stats.configsFired << " reminders, " << stats.deliveries << " deliveries"
                  << std::endl;
    return stats;
}

} // namespace mirelune
