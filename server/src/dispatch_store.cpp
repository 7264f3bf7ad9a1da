#include "dispatch_store.h"

#include <set>

namespace mirelune {

namespace {

// A write transaction for the dispatcher. Its writes are fenced row by row by the claim's token,
// so on PostgreSQL it needs no lock shared with other writers and instances write side by side;
// SQLite has one writer anyway.
class DispatchTx {
public:
    explicit DispatchTx(Connection &c) : c_(c) {
        if (c_.postgres()) c_.execScript("BEGIN");
        else tx_.emplace(c_);
    }
    ~DispatchTx() {
        if (c_.postgres() && !done_) {
            try { c_.execScript("ROLLBACK"); } catch (...) {}
        }
    }
    void commit() {
        if (tx_) tx_->commit();
        else c_.execScript("COMMIT");
        done_ = true;
    }

private:
    Connection &c_;
    std::optional<Tx> tx_;
    bool done_ = false;
};

} // namespace

const char *const DispatchStore::kDueSql =
    "SELECT id FROM reminder_configs WHERE next_fire_at IS NOT NULL AND next_fire_at<=? "
    "AND (claimed_until IS NULL OR claimed_until<?) ORDER BY next_fire_at LIMIT ?";

const char *const DispatchStore::kClaimedSql =
    "SELECT rc.id, rc.days, rc.time, rc.ord, rc.send_sms, rc.send_email, rc.send_voice, rc.send_wechat, "
    "rc.next_fire_at, u.phone, u.email, "
    "e.id, e.user_id, e.title, e.description, e.category, e.tag, e.lunar, e.year, e.month, "
    "e.day, e.repeat_type, e.repeat_interval, e.status, e.created_at, e.updated_at "
    "FROM reminder_configs rc JOIN events e ON e.id=rc.event_id JOIN users u ON u.id=e.user_id "
    "WHERE rc.claimed_by=? ORDER BY rc.next_fire_at, rc.id";

std::vector<DueReminder> DispatchStore::claim(int64_t now, int64_t lease, const std::string &token, int limit) {
    // In a transaction so that on SQLite the claim queues behind this process's other writers (the
    // previous batch's records) instead of sleeping in the busy wait.
    DispatchTx tx(c_);
    {
        // One statement: atomic on SQLite; on PostgreSQL rows another instance is claiming are skipped.
        auto s = c_.prepare(std::string("UPDATE reminder_configs SET claimed_by=?, claimed_until=? WHERE id IN (") +
                            kDueSql + (c_.postgres() ? " FOR UPDATE SKIP LOCKED)" : ")"));
        s.bind(token).bind(now + lease).bind(now).bind(now).bind(limit).exec();
    }
    std::vector<DueReminder> out;
    if (c_.changes() > 0) {
        auto s = c_.prepare(kClaimedSql);
        s.bind(token);
        while (s.step())
            out.push_back(DueReminder{s.i64(0), s.i32(1), s.text(2), s.i32(3), s.i32(4), s.i32(5), s.i32(6), s.i32(7),
                                      s.i64(8), readEventRow(s, 11), s.text(9), s.optText(10)});
    }
    tx.commit();
    return out;
}

std::vector<bool> DispatchStore::take(const std::vector<DueReminder> &due,
                                      const std::vector<std::optional<int64_t>> &next, const std::string &token) {
    std::vector<bool> held(due.size(), false);
    std::set<int64_t> users;
    DispatchTx tx(c_);
    for (size_t i = 0; i < due.size(); ++i) {
        // Lost when the lease ran out and another instance claimed it, or the event was saved again
        // (its reminders are new rows).
        c_.prepare("UPDATE reminder_configs SET next_fire_at=? WHERE id=? AND claimed_by=?")
            .bind(next[i]).bind(due[i].configId).bind(token).exec();
        held[i] = c_.changes() > 0;
        if (held[i]) users.insert(due[i].event.userId);
    }
    EventStore events(c_);
    for (int64_t user : users) events.bumpVersion(user); // the events' next reminder dates moved
    tx.commit();
    return held;
}

void DispatchStore::record(const std::vector<Fired> &fired, const std::string &token, int64_t now) {
    DispatchTx tx(c_);
    for (const Fired &f : fired) {
        const DueReminder &d = *f.reminder;
        for (const Delivery &delivery : f.out) {
            std::optional<int64_t> recordId;
            {
                // The casts give PostgreSQL the parameters' types, which a bare SELECT list lacks.
                auto s = c_.prepare(
                    "INSERT INTO reminder_records(user_id, event_id, event_title, reminder_at, channel, status, "
                    "config_id, days, time, ord, result, error_message, summary, created_at, updated_at) "
                    "SELECT CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS TEXT), CAST(? AS INTEGER), "
                    "CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS TEXT), "
                    "CAST(? AS INTEGER), CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS INTEGER), "
                    "CAST(? AS INTEGER) WHERE EXISTS (SELECT 1 FROM events WHERE id=?) RETURNING id");
                s.bind(d.event.userId).bind(d.event.id).bind(d.event.title).bind(now).bind(delivery.channel)
                    .bind(delivery.status).bind(d.configId).bind(d.days).bind(d.time).bind(d.order)
                    .bind(delivery.result).bind(delivery.error).bind(delivery.summary).bind(now).bind(now)
                    .bind(d.event.id);
                if (s.step()) recordId = s.i64(0);
                s.exec();
            }
            if (!recordId) break; // the event is gone, and its records with it
            if (delivery.channel == "SMS" || delivery.channel == "VOICE") {
                c_.prepare("INSERT INTO usage_records(user_id, type, phone, event_id, reminder_record_id, event_title, "
                           "status, error_message, created_at) VALUES(?,?,?,?,?,?,?,?,?)")
                    .bind(d.event.userId).bind(delivery.channel).bind(d.phone).bind(d.event.id).bind(*recordId)
                    .bind(d.event.title).bind(delivery.status).bind(delivery.error).bind(now)
                    .exec();
            }
        }
    }
    // The claims last: an event deleted meanwhile locks its row, then its reminders; taking the
    // locks in the same order cannot deadlock with it.
    for (const Fired &f : fired)
        c_.prepare("UPDATE reminder_configs SET claimed_by=NULL, claimed_until=NULL WHERE id=? AND claimed_by=?")
            .bind(f.reminder->configId).bind(token).exec();
    tx.commit();
}

int DispatchStore::release(const std::string &instance, int64_t now) {
    // A take fenced by the same token either moved the firing on first (and this leaves it) or
    // finds the claim gone and sends nothing.
    DispatchTx tx(c_);
    c_.prepare("UPDATE reminder_configs SET claimed_by=NULL, claimed_until=NULL WHERE claimed_by LIKE ? "
               "AND next_fire_at IS NOT NULL AND next_fire_at<=?")
        .bind(instance + ":%").bind(now).exec();
    const int released = c_.changes();
    tx.commit();
    return released;
}

std::pair<int64_t, int64_t> DispatchStore::backlog(int64_t now) {
    auto s = c_.prepare("SELECT COUNT(*), MIN(next_fire_at) FROM reminder_configs WHERE next_fire_at IS NOT NULL "
                        "AND next_fire_at<=?");
    s.bind(now);
    if (!s.step()) return {0, 0};
    return {s.i64(0), s.i64(1)};
}

std::vector<DeliveryRecord> DispatchStore::records(int64_t eventId, int64_t userId, int limit) {
    std::vector<DeliveryRecord> out;
    auto s = c_.prepare("SELECT id, event_id, event_title, reminder_at, channel, status, config_id, days, time, ord, "
                        "result, error_message, summary, created_at, updated_at FROM reminder_records "
                        "WHERE event_id=? AND user_id=? ORDER BY reminder_at DESC, id DESC LIMIT ?");
    s.bind(eventId).bind(userId).bind(limit);
    while (s.step())
        out.push_back(DeliveryRecord{s.i64(0), s.i64(1), s.text(2), s.i64(3), s.text(4), s.text(5), s.optI64(6),
                                     s.optI64(7), s.optText(8), s.optI64(9), s.optText(10), s.optText(11),
                                     s.optText(12), s.i64(13), s.i64(14)});
    return out;
}

} // namespace mirelune
