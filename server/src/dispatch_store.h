#pragma once
// Reminder firing: the configurations that are due, the delivery records they leave and the
// records an event's owner reads back.
#include "event_store.h"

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

// One due reminder's outcome: what went out on each of its channels.
struct Fired {
    const DueReminder *reminder = nullptr;
    std::vector<Delivery> out;
};

// A dispatch pass over a batch: claim, take before any send, record after the sends. Every write is
// fenced by the claim's token, so an instance whose claim ran out and was taken over writes nothing
// and sends nothing.
class DispatchStore {
public:
    explicit DispatchStore(Connection &c) : c_(c) {}

    // The due reminders nobody holds, oldest first (served by reminder_configs_due).
    static const char *const kDueSql;
    // A batch's reminders read back by its token (served by reminder_configs_claimed).
    static const char *const kClaimedSql;

    // Takes up to `limit` due reminders that nobody holds for `token` until now + lease; other
    // instances skip them (and take them once the lease runs out), then reads them back.
    std::vector<DueReminder> claim(int64_t now, int64_t lease, const std::string &token, int limit);
    // Before any send, in one transaction: moves each reminder still held by `token` on to its next
    // firing (next[i] for due[i]), so that no instance finds this firing due again. Returns whether
    // each was still held; one that was not must not be sent. The claim stays as the mark of a
    // firing in flight until record() ends it.
    std::vector<bool> take(const std::vector<DueReminder> &due, const std::vector<std::optional<int64_t>> &next,
                           const std::string &token);
    // After the sends, in one transaction: the delivery records (and, for the paid channels, SMS and
    // voice, the usage records) and the end of each claim. Reminders of events deleted meanwhile
    // leave no record.
    void record(const std::vector<Fired> &fired, const std::string &token, int64_t now);
    // Gives up the claims of `instance` (its tokens begin "instance:") on reminders that are still
    // due: a pass that stopped before its take, or whose take failed. Taken firings keep their mark.
    int release(const std::string &instance, int64_t now);
    // Reminders due now, and the firing time of the oldest of them (0 when none).
    std::pair<int64_t, int64_t> backlog(int64_t now);
    // Newest first, at most `limit`.
    std::vector<DeliveryRecord> records(int64_t eventId, int64_t userId, int limit);

private:
    Connection &c_;
};

} // namespace mirelune
