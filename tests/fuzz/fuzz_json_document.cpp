// The fast decoder against the ordered one: the same bytes accepted or refused (but for text after
// a NUL byte), the same values where accepted, and the records read from it without a crash or sanitizer report.
#include "event.h"
#include "fuzz_common.h"
#include "json_document.h"
#include "reminder_record.h"
#include "usage_record.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<Json> expected = parseJsonUtf8(text);
    const std::optional<JsonDocument> doc = JsonDocument::parse(text);
    // The ordered decoder took a NUL byte for the end of the text and let whatever followed it
    // through; the fast one refuses such text, as JSON has it.
    const bool textAfterNul = expected && !doc && text.find('\0') != std::string_view::npos;
    if (expected.has_value() != doc.has_value() && !textAfterNul) {
        std::fprintf(stderr, "decoders disagree: ordered %s, fast %s\n", expected ? "accepts" : "refuses",
                     doc ? "accepts" : "refuses");
        std::abort();
    }
    if (!doc)
        return 0;
    // Numerically equal: an integer 0 may be signed on one side and unsigned on the other.
    if (doc->root().toJson() != *expected) {
        std::fprintf(stderr, "values differ:\n%s\n%s\n", doc->root().toJson().dump().c_str(), expected->dump().c_str());
        std::abort();
    }
    const JsonValue root = doc->root();
    const QDateTime now = Event::readingMoment();
    for (const JsonValue element : root.isArray() ? root.elements() : JsonValue().elements()) {
        try {
            (void)Event::fromJson(element, now).customDataListValue();
        } catch (const Failure &) {
        }
    }
    try {
        (void)Event::fromJson(root, now);
    } catch (const Failure &) {
    }
    try {
        (void)ReminderRecord::fromJson(root);
    } catch (const Failure &) {
    }
    try {
        (void)UsageResponse::fromJson(root).contentValue();
    } catch (const Failure &) {
    }
    return 0;
}
