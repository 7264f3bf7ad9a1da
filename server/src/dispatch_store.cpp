#include "dispatch_store.h"

namespace mirelune {

std::vector<DueReminder> DispatchStore::due(int64_t now, int limit) {
    std::vector<DueReminder> out;
    auto s = c_.prepare(std::string("SELECT rc.id, rc.days, rc.time, rc.ord, rc.send_sms, rc.send_email, "
                                    "rc.send_voice, rc.send_wechat, rc.next_fire_at, u.phone, u.email, ") +
                        "e.id, e.user_id, e.title, e.description, e.category, e.tag, e.lunar, e.year, e.month, "
                        "e.day, e.repeat_type, e.repeat_interval, e.status, e.created_at, e.updated_at "
                        "FROM reminder_configs rc JOIN events e ON e.id=rc.event_id JOIN users u ON u.id=e.user_id "
                        "WHERE rc.next_fire_at IS NOT NULL AND rc.next_fire_at<=? ORDER BY rc.next_fire_at LIMIT ?");
    s.bind(now).bind(limit);
    while (s.step())
        out.push_back(DueReminder{s.i64(0), s.i32(1), s.text(2), s.i32(3), s.i32(4), s.i32(5), s.i32(6), s.i32(7),
                                  s.i64(8), readEventRow(s, 11), s.text(9), s.optText(10)});
    return out;
}

int64_t DispatchStore::recordDelivery(const DueReminder &d, const Delivery &out, int64_t now) {
    Tx tx(c_);
    int64_t recordId = 0;
    {
        auto s = c_.prepare("INSERT INTO reminder_records(user_id, event_id, event_title, reminder_at, channel, status, "
                            "config_id, days, time, ord, result, error_message, summary, created_at, updated_at) "
                            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING id");
        s.bind(d.event.userId).bind(d.event.id).bind(d.event.title).bind(now).bind(out.channel).bind(out.status)
            .bind(d.configId).bind(d.days).bind(d.time).bind(d.order).bind(out.result).bind(out.error)
            .bind(out.summary).bind(now).bind(now);
        s.step();
        recordId = s.i64(0);
        s.exec();
    }
    if (out.channel == "SMS" || out.channel == "VOICE") {
        c_.prepare("INSERT INTO usage_records(user_id, type, phone, event_id, reminder_record_id, event_title, "
                   "status, error_message, created_at) VALUES(?,?,?,?,?,?,?,?,?)")
            .bind(d.event.userId).bind(out.channel).bind(d.phone).bind(d.event.id).bind(recordId)
            .bind(d.event.title).bind(out.status).bind(out.error).bind(now)
            .exec();
    }
    tx.commit();
    return recordId;
}

void DispatchStore::setNextFire(int64_t configId, std::optional<int64_t> next) {
    Tx tx(c_);
    c_.prepare("UPDATE reminder_configs SET next_fire_at=? WHERE id=?").bind(next).bind(configId).exec();
    tx.commit();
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
