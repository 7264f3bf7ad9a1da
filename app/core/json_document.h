#pragma once
// Decoded JSON for reading: answers of the backend, stored records. simdjson builds the document
// (a flat tape of 64-bit words and a buffer of strings); JsonValue reads it in place. Writing JSON,
// where key order matters, stays with Json (json.h).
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
#include <cstdint>
#include <cstring>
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

    Type type() const
    {
        if (!m_tape)
            return Type::Null;
        switch (tag()) {
        case 't':
        case 'f': return Type::Boolean;
        case 'l': return Type::Integer;
        case 'u': return Type::Unsigned;
        case 'd': return Type::Float;
        case '"': return Type::String;
        case '[': return Type::Array;
        case '{': return Type::Object;
        default: return Type::Null;
        }
    }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isString() const { return m_tape && tag() == '"'; }
    bool isArray() const { return m_tape && tag() == '['; }
    bool isObject() const { return m_tape && tag() == '{'; }
    // Integer or Unsigned: a number written without fraction or exponent that fits 64 bits.
    bool isInteger() const { return m_tape && (tag() == 'l' || tag() == 'u'); }
    bool isNumber() const { return m_tape && (tag() == 'l' || tag() == 'u' || tag() == 'd'); }

    // Each of these reads its own type only.
    bool boolean() const { return tag() == 't'; }
    qint64 int64() const { return qint64(next()); }
    quint64 uint64() const { return next(); }
    double float64() const
    {
        double d;
        const quint64 bits = next();
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string_view string() const
    {
        const quint8 *at = m_strings + payload();
        quint32 length;
        std::memcpy(&length, at, sizeof length);
        return {reinterpret_cast<const char *>(at + sizeof length), length};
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
        return tag() == 'u' && next() > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                       : qint64(next());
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
    JsonValue(const std::uint64_t *tape, const quint8 *strings, quint32 index)
        : m_tape(tape)
        , m_strings(strings)
        , m_index(index)
    {
    }

    char tag() const { return char(m_tape[m_index] >> 56); }
    quint64 payload() const { return m_tape[m_index] & 0x00FFFFFFFFFFFFFFull; }
    quint64 next() const { return m_tape[m_index + 1]; }
    // The index just past this value on the tape.
    quint32 end() const
    {
        switch (tag()) {
        case '[':
        case '{': return quint32(m_tape[m_index]);
        case 'l':
        case 'u':
        case 'd': return m_index + 2;
        default: return m_index + 1;
        }
    }
    JsonValue at(quint32 index) const { return {m_tape, m_strings, index}; }

    const std::uint64_t *m_tape = nullptr;
    const quint8 *m_strings = nullptr;
    quint32 m_index = 0;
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
        JsonValue operator*() const { return m_value; }
        iterator &operator++()
        {
            m_value.m_index = m_value.end();
            return *this;
        }
        bool operator==(const iterator &o) const { return m_value.m_index == o.m_value.m_index; }

    private:
        friend class Elements;
        explicit iterator(JsonValue v)
            : m_value(v)
        {
        }
        JsonValue m_value;
    };
    iterator begin() const { return iterator(m_first); }
    iterator end() const { return iterator(m_last); }

private:
    friend class JsonValue;
    Elements(JsonValue first, JsonValue last)
        : m_first(first)
        , m_last(last)
    {
    }
    JsonValue m_first, m_last;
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
        Member operator*() const { return {m_key.string(), m_key.at(m_key.m_index + 1)}; }
        iterator &operator++()
        {
            m_key.m_index = m_key.at(m_key.m_index + 1).end();
            return *this;
        }
        bool operator==(const iterator &o) const { return m_key.m_index == o.m_key.m_index; }

    private:
        friend class Members;
        explicit iterator(JsonValue key)
            : m_key(key)
        {
        }
        JsonValue m_key; // the member's key; its value follows on the tape
    };
    iterator begin() const { return iterator(m_first); }
    iterator end() const { return iterator(m_last); }

private:
    friend class JsonValue;
    Members(JsonValue first, JsonValue last)
        : m_first(first)
        , m_last(last)
    {
    }
    JsonValue m_first, m_last;
};

inline qsizetype JsonValue::size() const
{
    if (!isArray() && !isObject())
        return 0;
    // The tape keeps the count up to 2^24 - 1; beyond that the values are counted.
    const quint32 count = quint32(m_tape[m_index] >> 32) & 0xFFFFFF;
    if (count < 0xFFFFFF)
        return qsizetype(count);
    qsizetype n = 0;
    if (isArray()) {
        for (auto it = elements().begin(); it != elements().end(); ++it)
            ++n;
    } else {
        for (auto it = members().begin(); it != members().end(); ++it)
            ++n;
    }
    return n;
}

inline JsonValue::Elements JsonValue::elements() const
{
    if (!isArray())
        return {JsonValue(), JsonValue()};
    return {at(m_index + 1), at(end() - 1)};
}

inline JsonValue::Members JsonValue::members() const
{
    if (!isObject())
        return {JsonValue(), JsonValue()};
    return {at(m_index + 1), at(end() - 1)};
}

inline std::optional<JsonValue> JsonValue::find(std::string_view key) const
{
    std::optional<JsonValue> found;
    for (const Members::Member m : members()) {
        if (m.key == key)
            found = m.value;
    }
    return found;
}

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

// A decoded document: owns the tape and strings its values point into; moving it keeps them valid.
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
    std::unique_ptr<Data> m_data;
    quint32 m_root = 1; // the root's place on the tape
};

inline QString jsonText(const JsonDocument &document)
{
    return jsonText(document.root());
}
