#include "dispatch_store.h"

namespace mirelune {

std::vector<DueReminder> DispatchStore::claim(int64_t now, int64_t lease, const std::string &token, int limit) {
    {
        // One statement: atomic on SQLite; on PostgreSQL rows another instance is claiming are skipped.
        auto s = c_.prepare(std::string("UPDATE reminder_configs SET claimed_by=?, claimed_until=? WHERE id IN ("
                                        "SELECT id FROM reminder_configs WHERE next_fire_at IS NOT NULL AND next_fire_at<=? "
                                        "AND (claimed_until IS NULL OR claimed_until<?) ORDER BY next_fire_at LIMIT ?") +
                            (c_.postgres() ? " FOR UPDATE SKIP LOCKED)" : ")"));
        s.bind(token).bind(now + lease).bind(now).bind(now).bind(limit).exec();
    }
    std::vector<DueReminder> out;
    auto s = c_.prepare(std::string("SELECT rc.id, rc.days, rc.time, rc.ord, rc.send_sms, rc.send_email, "
                                    "rc.send_voice, rc.send_wechat, rc.next_fire_at, u.phone, u.email, ") +
                        "e.id, e.user_id, e.title, e.description, e.category, e.tag, e.lunar, e.year, e.month, "
                        "e.day, e.repeat_type, e.repeat_interval, e.status, e.created_at, e.updated_at "
                        "FROM reminder_configs rc JOIN events e ON e.id=rc.event_id JOIN users u ON u.id=e.user_id "
                        "WHERE rc.claimed_by=? ORDER BY rc.next_fire_at, rc.id");
    s.bind(token);
    while (s.step())
        out.push_back(DueReminder{s.i64(0), s.i32(1), s.text(2), s.i32(3), s.i32(4), s.i32(5), s.i32(6), s.i32(7),
                                  s.i64(8), readEventRow(s, 11), s.text(9), s.optText(10)});
    return out;
}

bool DispatchStore::finish(const DueReminder &d, const std::vector<Delivery> &out, std::optional<int64_t> next,
                           const std::string &token, int64_t now) {
    Tx tx(c_);
    c_.prepare("UPDATE reminder_configs SET next_fire_at=?, claimed_by=NULL, claimed_until=NULL "
               "WHERE id=? AND claimed_by=?")
        .bind(next).bind(d.configId).bind(token).exec();
    if (c_.changes() == 0) return false;
    EventStore(c_).bumpVersion(d.event.userId); // the event's next reminder date moved
    for (const Delivery &delivery : out) {
        int64_t recordId = 0;
        {
            auto s = c_.prepare("INSERT INTO reminder_records(user_id, event_id, event_title, reminder_at, channel, status, "
                                "config_id, days, time, ord, result, error_message, summary, created_at, updated_at) "
                                "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING id");
            s.bind(d.event.userId).bind(d.event.id).bind(d.event.title).bind(now).bind(delivery.channel)
                .bind(delivery.status).bind(d.configId).bind(d.days).bind(d.time).bind(d.order).bind(delivery.result)
                .bind(delivery.error).bind(delivery.summary).bind(now).bind(now);
            s.step();
            recordId = s.i64(0);
            s.exec();
        }
        if (delivery.channel == "SMS" || delivery.channel == "VOICE") {
            c_.prepare("INSERT INTO usage_records(user_id, type, phone, event_id, reminder_record_id, event_title, "
                       "status, error_message, created_at) VALUES(?,?,?,?,?,?,?,?,?)")
                .bind(d.event.userId).bind(delivery.channel).bind(d.phone).bind(d.event.id).bind(recordId)
                .bind(d.event.title).bind(delivery.status).bind(delivery.error).bind(now)
                .exec();
        }
    }
    tx.commit();
    return true;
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
