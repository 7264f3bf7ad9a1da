// ReminderRecord.fromJson and its derived texts.
#include "fuzz_common.h"
#include "reminder_record.h"

// Bytes that are not JSON end at once. Parsed input goes through fromJson and each derived text.
// Only Failure is caught, so any other exception or crash reaches the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = fuzzJson(data, size);
    if (!json)
        return 0;
    try {
        const ReminderRecord r = ReminderRecord::fromJson(*json);
        (void)r.toJson().dump();
        (void)r.statusText();
        (void)r.typeIcon();
        (void)r.reminderDaysText();
        (void)r.formattedReminderDate();
    } catch (const Failure &) {
    }
    return 0;
}
