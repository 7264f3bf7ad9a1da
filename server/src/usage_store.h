/*
 * Declares the usage record row and two thin stores over a connection they hold by reference:
 * UsageStore pages through usage_records and FeedbackStore adds rows to feedback.
 */
#pragma once
// What an account spent on paid channels, and what its owner told us.
#include "db.h"

#include <optional>
#include <string>
#include <vector>

namespace mirelune {

struct UsageRecord {
    int64_t id = 0, userId = 0;
    std::string type, phone;
    // Read from nullable columns, so a record may have no event or reminder record.
    std::optional<int64_t> eventId, reminderRecordId;
    std::optional<std::string> eventTitle;
    std::string status;
    std::optional<std::string> error;
    int64_t createdAt = 0;
};

class UsageStore {
public:
    explicit UsageStore(Connection &c) : c_(c) {}

    struct Page {
        int64_t total = 0;
        std::vector<UsageRecord> rows;
    };
    // Newest first.
    Page page(int64_t userId, const std::string &type, int64_t page, int64_t size);

private:
    // Only a reference is kept, so the connection must outlive the store.
    Connection &c_;
};

class FeedbackStore {
public:
    explicit FeedbackStore(Connection &c) : c_(c) {}

    int64_t add(int64_t userId, const std::string &type, const std::string &content,
                const std::optional<std::string> &contact, int64_t now);

private:
    Connection &c_;
};

} // namespace mirelune
