#pragma once
// Decoded JSON for reading: answers of the backend, stored records. simdjson builds the document
// and JsonValue reads it through simdjson's DOM. Writing JSON, where key order matters, stays with
// Json (json.h).
//
// simdjson's header takes seconds to compile and would reach most of the client through this one,
// so only json_document.cpp includes it: a value carries its number or string with it (read
// inline, as records read most of them) and a container its place in the document, which the
// functions there walk.
//
// The rules are those of the ordered decoder before it, so records read the same: integers that
// fit 64 bits are integers (non-negative ones may be read as unsigned), larger ones and any number
// with a fraction or exponent are floats; invalid UTF-8 and lone surrogate escapes are refused;
// one leading byte-order mark is skipped; nesting deeper than kMaxJsonDepth is refused. Of several
// members with one key, lookups see the last.
#include "mirelune_export.h"
#include "json.h"
#include "shown_text.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

class MIRELUNE_EXPORT JsonValue
{
public:
    enum class Type : quint8 { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

    // A null value that belongs to no document.
    JsonValue() = default;

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBoolean() const { return m_type == Type::Boolean; }
    bool isString() const { return m_type == Type::String; }
    bool isArray() const { return m_type == Type::Array; }
    bool isObject() const { return m_type == Type::Object; }
    // Integer or Unsigned: a number written without fraction or exponent that fits 64 bits.
    bool isInteger() const { return m_type == Type::Integer || m_type == Type::Unsigned; }
    bool isNumber() const { return isInteger() || m_type == Type::Float; }

    // Each of these reads its own type only.
    bool boolean() const { return m_type == Type::Boolean && m_data[0] != 0; }
    qint64 int64() const { return qint64(m_data[0]); }
    quint64 uint64() const { return m_data[0]; }
    double float64() const { return std::bit_cast<double>(m_data[0]); }
    std::string_view string() const
    {
        return m_type == Type::String ? std::bit_cast<std::string_view>(m_data) : std::string_view();
    }
    QString text() const
    {
        const std::string_view s = string();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    // An integer (isInteger()) as 64 bits signed; past the signed range it saturates instead of
    // wrapping to a negative number.
    qint64 saturatedInt64() const
    {
        return m_type == Type::Unsigned && m_data[0] > quint64(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(m_data[0]);
    }

    // Elements of an array or members of an object.
    qsizetype size() const;

    class Elements;
    class Members;
    // An array's elements in order (empty for any other type).
    Elements elements() const;
    // An object's members in order, every one of several with one key (empty for any other type).
    Members members() const;
    // The last member with this key; nullopt when the value is no object or has no such member.
    std::optional<JsonValue> find(std::string_view key) const;

    // The same value as an ordered Json (where it is kept to be written again).
    Json toJson() const;

private:
    friend class JsonDocument;
    // Two words: a container's element or an iterator over it (as simdjson has them, which only
    // json_document.cpp reads), a string's view, or a scalar in the first word.
    using Words = std::array<std::uint64_t, 2>;
    static_assert(sizeof(std::string_view) == sizeof(Words));

    // The value at an element's place.
    Q_DECL_HIDDEN static JsonValue at(const Words &element); // within json_document.cpp only: inlined there
    // The value an array iterator points at, and the step to the next element.
    static JsonValue elementAt(const Words &iterator);
    static void nextElement(Words &iterator);
    // The member an object iterator points at (its key into *key), and the step to the next one.
    static JsonValue memberAt(const Words &iterator, std::string_view *key);
    static void nextMember(Words &iterator);

    Words m_data{};
    Type m_type = Type::Null;
};

class JsonValue::Elements
{
public:
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = JsonValue;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = JsonValue;
        JsonValue operator*() const { return JsonValue::elementAt(m_at); }
        iterator &operator++()
        {
            JsonValue::nextElement(m_at);
            ++m_index;
            return *this;
        }
        // Iterators of one array compare by position.
        bool operator==(const iterator &o) const { return m_index == o.m_index; }

    private:
        friend class Elements;
        iterator(const Words &at, qsizetype index)
            : m_at(at)
            , m_index(index)
        {
        }
        Words m_at;
        qsizetype m_index;
    };
    iterator begin() const { return {m_first, 0}; }
    iterator end() const { return {m_first, m_count}; }

private:
    friend class JsonValue;
    Elements() = default;
    Elements(const Words &first, qsizetype count)
        : m_first(first)
        , m_count(count)
    {
    }
    Words m_first{};
    qsizetype m_count = 0;
};

class JsonValue::Members
{
public:
    struct Member {
        std::string_view key;
        JsonValue value;
    };
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Member;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Member;
        Member operator*() const
        {
            Member m;
            m.value = JsonValue::memberAt(m_at, &m.key);
            return m;
        }
        iterator &operator++()
        {
            JsonValue::nextMember(m_at);
            ++m_index;
            return *this;
        }
        // Iterators of one object compare by position.
        bool operator==(const iterator &o) const { return m_index == o.m_index; }

    private:
        friend class Members;
        iterator(const Words &at, qsizetype index)
            : m_at(at)
            , m_index(index)
        {
        }
        Words m_at;
        qsizetype m_index;
    };
    iterator begin() const { return {m_first, 0}; }
    iterator end() const { return {m_first, m_count}; }

private:
    friend class JsonValue;
    Members() = default;
    Members(const Words &first, qsizetype count)
        : m_first(first)
        , m_count(count)
    {
    }
    Words m_first{};
    qsizetype m_count = 0;
};

// Compact JSON text of a value, as jsonText writes it.
inline QString jsonText(const JsonValue &value)
{
    return jsonText(value.toJson());
}

// A member as a person is shown it: a text as it is, any other value as its JSON text; nullopt
// when the value is not an object or the member is missing or null.
inline std::optional<QString> shownMember(const JsonValue &object, std::string_view key)
{
    const std::optional<JsonValue> member = object.find(key);
    if (!member || member->isNull())
        return std::nullopt;
    return member->isString() ? member->text() : jsonText(*member);
}

// A member that a failure shows (a peer's message): shownMember through the shared cut
// (shownExcerpt). Only as much of a long text as the cut can show is decoded.
inline std::optional<QString> failureMember(const JsonValue &object, std::string_view key)
{
    const std::optional<JsonValue> member = object.find(key);
    if (!member || member->isNull())
        return std::nullopt;
    if (!member->isString())
        return shownExcerpt(jsonText(*member));
    const std::string_view raw = member->string();
    // Room for the cut's characters in four bytes each, and for markup it drops.
    const std::string_view head = raw.substr(0, size_t(kShownChars) * 64);
    QString text = QString::fromUtf8(head.data(), qsizetype(head.size()));
    if (head.size() < raw.size())
        text += QStringLiteral(" …");
    return shownExcerpt(text);
}

// The "message" member of an error body (see failureMember).
inline std::optional<QString> messageMember(const JsonValue &body)
{
    return failureMember(body, "message");
}

// A decoded document: owns what its values point into; moving it keeps them valid.
class MIRELUNE_EXPORT JsonDocument
{
public:
    JsonDocument();
    JsonDocument(JsonDocument &&) noexcept;
    JsonDocument &operator=(JsonDocument &&) noexcept;
    ~JsonDocument();

    // Decodes UTF-8 JSON text; nullopt (with the reason in *error) when it is not JSON by the rules
    // above or nests deeper than maxDepth.
    static std::optional<JsonDocument> parse(std::string_view utf8, QString *error = nullptr,
                                             int maxDepth = kMaxJsonDepth);
    // Whether the bytes are valid UTF-8 (no surrogates, nothing beyond U+10FFFF, no overlong forms).
    static bool isUtf8(std::string_view bytes);
    // A document holding the same value as an ordered Json (for readers given one); its nesting is
    // not limited.
    static JsonDocument from(const Json &json);

    // A default-constructed document holds null.
    JsonValue root() const;
    // The same document with one of its own values as its root: the part of an answer that is
    // read is handed on without a copy (the rest stays held, unseen).
    JsonDocument rootedAt(JsonValue value) &&;

private:
    // wideNumbers: let the ordered decoder read integers beyond 64 bits (once).
    static std::optional<JsonDocument> decode(std::string_view utf8, QString *error, int maxDepth, bool wideNumbers);
    struct Data;
    std::unique_ptr<Data> m_data; // on the heap: values point into it, and it stays put when moved
    JsonValue m_root;
};

inline QString jsonText(const JsonDocument &document)
{
    return jsonText(document.root());
}
