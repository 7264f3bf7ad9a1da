#pragma once
// Reminder firing: the configurations that are due, the delivery records they leave and the
// records an event's owner reads back.
#include "store.h"

#include <optional>
#include <string>
#include <vector>

namespace mirelune {

struct DueReminder {
    int64_t configId = 0;
    int days = 0;
    std::string time;
    int order = 0;
    int sms = 0, email = 0, voice = 0, wechat = 0;
    int64_t fireAt = 0;
    EventRow event;
    std::string phone;
    std::optional<std::string> email_;
};

struct Delivery {
    std::string channel; // SMS, VOICE, EMAIL, WECHAT
    std::string status;  // SENT, SUBMITTED, FAILED
    std::optional<std::string> result, error;
    std::string summary;
};

struct DeliveryRecord {
    int64_t id = 0, eventId = 0;
    std::string eventTitle;
    int64_t reminderAt = 0;
    std::string channel, status;
    std::optional<int64_t> configId, days;
    std::optional<std::string> time;
    std::optional<int64_t> order;
    std::optional<std::string> result, error, summary;
    int64_t createdAt = 0, updatedAt = 0;
};

class DispatchStore {
public:
    explicit DispatchStore(Connection &c) : c_(c) {}

    // Takes up to `limit` due reminders that nobody holds for `token` until now + lease; other
    // instances skip them (and take them once the lease runs out), then reads them back.
    std::vector<DueReminder> claim(int64_t now, int64_t lease, const std::string &token, int limit);
    // In one transaction: the delivery records (and, for the paid channels, SMS and voice, the
    // usage records), the next firing, and the end of the claim. False when the claim was lost
    // (the lease ran out and another instance took the reminder, or the event changed).
    bool finish(const DueReminder &d, const std::vector<Delivery> &out, std::optional<int64_t> next,
                const std::string &token, int64_t now);
    // Newest first, at most `limit`.
    std::vector<DeliveryRecord> records(int64_t eventId, int64_t userId, int limit);

private:
    Connection &c_;
};

} // namespace mirelune
