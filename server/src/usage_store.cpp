/*
 * Reads one page of an account's usage records of a single type along with their total count, and
 * inserts feedback rows inside a one-statement transaction.
 */
#include "usage_store.h"

namespace mirelune {

UsageStore::Page UsageStore::page(int64_t userId, const std::string &type, int64_t page, int64_t size) {
    Page p;
    {
        auto s = c_.prepare("SELECT COUNT(*) FROM usage_records WHERE user_id=? AND type=?");
        s.bind(userId).bind(type);
        // The total comes from a separate count, so it is filled in even when the requested page
        // lies past the last row.
        if (s.step()) p.total = s.i64(0);
    }
    auto s = c_.prepare("SELECT id, user_id, type, phone, event_id, reminder_record_id, event_title, status, "
                        "error_message, created_at FROM usage_records WHERE user_id=? AND type=? "
                        "ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
    // Pages start at zero, so page 2 of size 10 skips 20 rows; ties on created_at fall back to id,
    // which keeps the order stable from one page to the next.
    s.bind(userId).bind(type).bind(size).bind(page * size);
    while (s.step())
        p.rows.push_back(UsageRecord{s.i64(0), s.i64(1), s.text(2), s.text(3), s.optI64(4), s.optI64(5), s.optText(6),
                                     s.text(7), s.optText(8), s.i64(9)});
    return p;
}

int64_t FeedbackStore::add(int64_t userId, const std::string &type, const std::string &content,
                           const std::optional<std::string> &contact, int64_t now) {
    Tx tx(c_, {}); // one insert
    auto s = c_.prepare("INSERT INTO feedback(user_id, type, content, contact, created_at) VALUES(?,?,?,?,?) "
                        "RETURNING id");
    s.bind(userId).bind(type).bind(content).bind(contact).bind(now);
    s.step();
    // The new id is read from the RETURNING row after the first step.
    const int64_t id = s.i64(0);
    s.exec();
    tx.commit();
    return id;
}

} // namespace mirelune
