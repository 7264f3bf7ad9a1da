#include "json_document.h"

#include <simdjson.h>

#include <limits>

namespace {

using Tape = simdjson::internal::tape_type;
// JsonValue reads the tape by these letters.
static_assert(char(Tape::START_ARRAY) == '[' && char(Tape::START_OBJECT) == '{' && char(Tape::STRING) == '"'
              && char(Tape::INT64) == 'l' && char(Tape::UINT64) == 'u' && char(Tape::DOUBLE) == 'd'
              && char(Tape::TRUE_VALUE) == 't' && char(Tape::FALSE_VALUE) == 'f' && char(Tape::NULL_VALUE) == 'n');
static_assert(simdjson::internal::JSON_VALUE_MASK == 0x00FFFFFFFFFFFFFFull && simdjson::internal::JSON_COUNT_MASK == 0xFFFFFF);

// Bodies up to this size reuse the thread's parser; a larger one gets a parser of its own, so a
// rare large document does not leave its buffers behind.
constexpr size_t kReusedCapacity = 256 * 1024;

QString reasonOf(simdjson::error_code code)
{
    return QString::fromUtf8(simdjson::error_message(code));
}

// Whether containers nest at most maxDepth deep. simdjson counts a value inside the deepest
// container as one level more, so it is asked for one level more and this walk decides.
bool depthWithin(const std::uint64_t *tape, int maxDepth)
{
    const quint32 last = quint32(tape[0]); // the root word at the end
    int depth = 0;
    for (quint32 i = 1; i < last; ++i) {
        switch (char(tape[i] >> 56)) {
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}': --depth; break;
        case 'l':
        case 'u':
        case 'd': ++i; break;
        default: break;
        }
    }
    return true;
}

} // namespace

struct JsonDocument::Data {
    simdjson::dom::document document;
};

JsonDocument::JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument &&) noexcept = default;
JsonDocument &JsonDocument::operator=(JsonDocument &&) noexcept = default;
JsonDocument::~JsonDocument() = default;

JsonValue JsonDocument::root() const
{
    if (!m_data)
        return {};
    return {m_data->document.tape.get(), m_data->document.string_buf.get(), m_root};
}

JsonDocument JsonDocument::rootedAt(JsonValue value) &&
{
    Q_ASSERT(m_data && value.m_tape == m_data->document.tape.get());
    JsonDocument doc(std::move(*this));
    doc.m_root = value.m_index;
    return doc;
}

std::optional<JsonDocument> JsonDocument::parse(std::string_view utf8, QString *error, int maxDepth)
{
    return decode(utf8, error, maxDepth, true);
}

std::optional<JsonDocument> JsonDocument::decode(std::string_view utf8, QString *error, int maxDepth, bool wideNumbers)
{
    // One byte-order mark, as the ordered decoder skipped it.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3);
    const size_t depth = size_t(maxDepth) + 1;
    const bool reuse = utf8.size() <= kReusedCapacity && maxDepth == kMaxJsonDepth;
    thread_local simdjson::dom::parser reused;
    thread_local bool reusedReady = false;
    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser *parser = &reused;
    if (!reuse) {
        own.emplace(std::max<size_t>(utf8.size(), 64));
        parser = &*own;
        if (const auto code = parser->allocate(std::max<size_t>(utf8.size(), 64), depth)) {
            if (error)
                *error = reasonOf(code);
            return std::nullopt;
        }
    } else if (!reusedReady) {
        // Sized for what comes first; parsing grows it to the largest body seen (up to the bound
        // above), keeping the depth set here.
        if (const auto code = reused.allocate(std::max<size_t>(utf8.size(), 16 * 1024), depth)) {
            if (error)
                *error = reasonOf(code);
            return std::nullopt;
        }
        reusedReady = true;
    }

    JsonDocument doc;
    doc.m_data = std::make_unique<Data>();
    simdjson::dom::element root;
    const auto code = parser->parse_into_document(doc.m_data->document, utf8.data(), utf8.size()).get(root);
    if (!code) {
        if (!depthWithin(doc.m_data->document.tape.get(), maxDepth)) {
            if (error)
                *error = QStringLiteral("nesting deeper than %1 levels").arg(maxDepth);
            return std::nullopt;
        }
        return doc;
    }
    if (code == simdjson::DEPTH_ERROR) {
        if (error)
            *error = QStringLiteral("nesting deeper than %1 levels").arg(maxDepth);
        return std::nullopt;
    }
    if (wideNumbers && code == simdjson::NUMBER_ERROR) {
        // simdjson refuses integers beyond 64 bits, which the ordered decoder read as floats: the
        // text goes through it once, and its output (those numbers written as floats) comes back.
        if (!jsonDepthWithin(utf8, maxDepth)) {
            if (error)
                *error = QStringLiteral("nesting deeper than %1 levels").arg(maxDepth);
            return std::nullopt;
        }
        try {
            const std::string text = Json::parse(utf8.begin(), utf8.end()).dump();
            return decode(text, error, maxDepth, false);
        } catch (const std::exception &e) {
            if (error)
                *error = QString::fromUtf8(e.what());
            return std::nullopt;
        }
    }
    if (error)
        *error = reasonOf(code);
    return std::nullopt;
}

bool JsonDocument::isUtf8(std::string_view bytes)
{
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

JsonDocument JsonDocument::from(const Json &json)
{
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Each level takes at least two characters.
    const int depth = int(std::min<size_t>(text.size() / 2 + 2, size_t(std::numeric_limits<int>::max() / 2)));
    if (auto doc = parse(text, nullptr, std::max(depth, kMaxJsonDepth)))
        return std::move(*doc);
    return {}; // not reached: the ordered decoder writes JSON this decoder reads
}

Json JsonValue::toJson() const
{
    switch (type()) {
    case Type::Null: return Json(nullptr);
    case Type::Boolean: return Json(boolean());
    // The ordered decoder kept every non-negative integer as unsigned.
    case Type::Integer: return int64() >= 0 ? Json(quint64(int64())) : Json(int64());
    case Type::Unsigned: return Json(uint64());
    case Type::Float: return Json(float64());
    case Type::String: return Json(std::string(string()));
    case Type::Array: {
        Json array = Json::array();
        array.get_ref<Json::array_t &>().reserve(size_t(size()));
        for (const JsonValue element : elements())
            array.push_back(element.toJson());
        return array;
    }
    case Type::Object: {
        Json object = Json::object();
        object.get_ref<Json::object_t &>().reserve(size_t(size()));
        // operator[]: a repeated key keeps its first place and takes the last value, as decoded before.
        for (const Members::Member m : members())
            object[std::string(m.key)] = m.value.toJson();
        return object;
    }
    }
    return Json(nullptr);
}
