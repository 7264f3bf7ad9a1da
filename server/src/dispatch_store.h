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

    std::vector<DueReminder> due(int64_t now, int limit);
    // The delivery record and, for the paid channels (SMS, voice), the usage record, together.
    int64_t recordDelivery(const DueReminder &d, const Delivery &out, int64_t now);
    void setNextFire(int64_t configId, std::optional<int64_t> next);
    // Newest first, at most `limit`.
    std::vector<DeliveryRecord> records(int64_t eventId, int64_t userId, int limit);

private:
    Connection &c_;
};

} // namespace mirelune
