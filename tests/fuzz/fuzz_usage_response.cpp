// UsageResponse.fromJson and the derived values of each record.
#include "fuzz_common.h"
#include "usage_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = fuzzJson(data, size);
    if (!json)
        return 0;
    // A Failure from fromJson or from any record's derived values ends the input quietly. Every
    // record in content is visited before contentValue, and other exceptions or crashes reach the
    // fuzzer.
    try {
        const UsageResponse page = UsageResponse::fromJson(*json);
        for (const UsageRecord &r : page.content) {
            (void)r.toJson().dump();
            (void)r.formattedPhone();
            (void)r.formattedTime();
            (void)r.statusMessage();
        }
        (void)page.contentValue();
    } catch (const Failure &) {
    }
    return 0;
}
