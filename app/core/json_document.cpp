#include "json_document.h"

#include <simdjson.h>

#include <limits>
#include <type_traits>
#include <utility>

namespace dom = simdjson::dom;

namespace {

// Places are kept as two words in JsonValue (its header does not see simdjson's types).
using Words = std::array<std::uint64_t, 2>;
template<typename T>
constexpr bool kFitsWords = sizeof(T) == sizeof(Words) && std::is_trivially_copyable_v<T>;
static_assert(kFitsWords<dom::element> && kFitsWords<dom::array::iterator> && kFitsWords<dom::object::iterator>);

// Bodies up to this size reuse the thread's parser; a larger one gets a parser of its own, so a
// rare large document does not leave its buffers behind.
constexpr size_t kReusedCapacity = 256 * 1024;

QString reasonOf(simdjson::error_code code)
{
    return QString::fromUtf8(simdjson::error_message(code));
}

QString tooDeep(int maxDepth)
{
    return QStringLiteral("nesting deeper than %1 levels").arg(maxDepth);
}

dom::element elementOf(const Words &place)
{
    return std::bit_cast<dom::element>(place);
}

// The array or object of an element that is one (by value: a range-for over value_unsafe() of a
// temporary result would outlive it).
dom::array arrayOf(dom::element element)
{
    return element.get_array().value_unsafe();
}

dom::object objectOf(dom::element element)
{
    return element.get_object().value_unsafe();
}

// simdjson keeps counts up to 2^24 - 2; a larger one is counted.
template<typename Container>
qsizetype countOf(const Container &container)
{
    const size_t kept = container.size();
    if (kept < 0xFFFFFF)
        return qsizetype(kept);
    qsizetype n = 0;
    for (auto it = container.begin(); it != container.end(); ++it)
        ++n;
    return n;
}

} // namespace

JsonValue JsonValue::at(const Words &place)
{
    const dom::element element = elementOf(place);
    JsonValue v;
    switch (element.type()) {
    case dom::element_type::ARRAY:
        v.m_type = Type::Array;
        v.m_data = place;
        break;
    case dom::element_type::OBJECT:
        v.m_type = Type::Object;
        v.m_data = place;
        break;
    case dom::element_type::INT64:
        v.m_type = Type::Integer;
        v.m_data[0] = quint64(element.get_int64().value_unsafe());
        break;
    case dom::element_type::UINT64:
        v.m_type = Type::Unsigned;
        v.m_data[0] = element.get_uint64().value_unsafe();
        break;
    case dom::element_type::DOUBLE:
        v.m_type = Type::Float;
        v.m_data[0] = std::bit_cast<quint64>(element.get_double().value_unsafe());
        break;
    case dom::element_type::STRING:
        v.m_type = Type::String;
        v.m_data = std::bit_cast<Words>(element.get_string().value_unsafe());
        break;
    case dom::element_type::BOOL:
        v.m_type = Type::Boolean;
        v.m_data[0] = element.get_bool().value_unsafe() ? 1 : 0;
        break;
    case dom::element_type::NULL_VALUE: break;
    }
    return v;
}

JsonValue JsonValue::elementAt(const Words &iterator)
{
    return at(std::bit_cast<Words>(*std::bit_cast<dom::array::iterator>(iterator)));
}

void JsonValue::nextElement(Words &iterator)
{
    auto it = std::bit_cast<dom::array::iterator>(iterator);
    iterator = std::bit_cast<Words>(++it);
}

JsonValue JsonValue::memberAt(const Words &iterator, std::string_view *key)
{
    const auto it = std::bit_cast<dom::object::iterator>(iterator);
    *key = it.key();
    return at(std::bit_cast<Words>(it.value()));
}

void JsonValue::nextMember(Words &iterator)
{
    auto it = std::bit_cast<dom::object::iterator>(iterator);
    iterator = std::bit_cast<Words>(++it);
}

qsizetype JsonValue::size() const
{
    if (isArray())
        return countOf(arrayOf(elementOf(m_data)));
    if (isObject())
        return countOf(objectOf(elementOf(m_data)));
    return 0;
}

JsonValue::Elements JsonValue::elements() const
{
    if (!isArray())
        return {};
    const dom::array array = arrayOf(elementOf(m_data));
    return {std::bit_cast<Words>(array.begin()), countOf(array)};
}

JsonValue::Members JsonValue::members() const
{
    if (!isObject())
        return {};
    const dom::object object = objectOf(elementOf(m_data));
    return {std::bit_cast<Words>(object.begin()), countOf(object)};
}

std::optional<JsonValue> JsonValue::find(std::string_view key) const
{
    if (!isObject())
        return std::nullopt;
    // simdjson's own lookup finds the first of several; the last counts here.
    std::optional<dom::element> found;
    for (const dom::key_value_pair member : objectOf(elementOf(m_data))) {
        if (member.key == key)
            found = member.value;
    }
    if (!found)
        return std::nullopt;
    return at(std::bit_cast<Words>(*found));
}

struct JsonDocument::Data {
    dom::document document;
};

JsonDocument::JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument &&) noexcept = default;
JsonDocument &JsonDocument::operator=(JsonDocument &&) noexcept = default;
JsonDocument::~JsonDocument() = default;

JsonValue JsonDocument::root() const
{
    return m_root;
}

JsonDocument JsonDocument::rootedAt(JsonValue value) &&
{
    Q_ASSERT(m_data);
    JsonDocument doc(std::move(*this));
    doc.m_root = value;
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
    const auto fail = [error](const QString &reason) -> std::optional<JsonDocument> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // simdjson counts only containers that hold something: at depth maxDepth it accepts an empty
    // container one level deeper (within the rule) and refuses a value maxDepth levels deep (which
    // the rule lets through; see below).
    const size_t depth = size_t(maxDepth);
    const size_t capacity = std::max<size_t>(utf8.size(), 64);
    const bool reuse = utf8.size() <= kReusedCapacity && maxDepth == kMaxJsonDepth;
    thread_local dom::parser reused;
    thread_local bool reusedReady = false;
    std::optional<dom::parser> own;
    dom::parser *parser = &reused;
    if (!reuse) {
        own.emplace(capacity);
        parser = &*own;
        if (const auto code = parser->allocate(capacity, depth))
            return fail(reasonOf(code));
    } else if (!reusedReady) {
        // Sized for what comes first; parsing grows it to the largest body seen (up to the bound
        // above), keeping the depth set here.
        if (const auto code = reused.allocate(std::max<size_t>(utf8.size(), 16 * 1024), depth))
            return fail(reasonOf(code));
        reusedReady = true;
    }

    JsonDocument doc;
    doc.m_data = std::make_unique<Data>();
    dom::element root;
    auto code = parser->parse_into_document(doc.m_data->document, utf8.data(), utf8.size()).get(root);
    if (code == simdjson::DEPTH_ERROR) {
        // simdjson counts one level more than the rule (containers maxDepth deep around a value
        // are within it): the text's own nesting decides, and a document at the limit is parsed
        // once more, one level deeper (rare).
        if (!jsonDepthWithin(utf8, maxDepth))
            return fail(tooDeep(maxDepth));
        dom::parser deeper(capacity);
        if (const auto allocated = deeper.allocate(capacity, depth + 1))
            return fail(reasonOf(allocated));
        code = deeper.parse_into_document(doc.m_data->document, utf8.data(), utf8.size()).get(root);
    }
    if (!code) {
        doc.m_root = JsonValue::at(std::bit_cast<JsonValue::Words>(root));
        return doc;
    }
    if (wideNumbers && code == simdjson::NUMBER_ERROR) {
        // simdjson refuses integers beyond 64 bits, which the ordered decoder read as floats: the
        // text goes through it once, and its output (those numbers written as floats) comes back.
        if (!jsonDepthWithin(utf8, maxDepth))
            return fail(tooDeep(maxDepth));
        try {
            const std::string text = Json::parse(utf8.begin(), utf8.end()).dump();
            return decode(text, error, maxDepth, false);
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
    }
    return fail(reasonOf(code));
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
