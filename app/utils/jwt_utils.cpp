/*
 * Reads two claims from a JWT's middle part. payloadOf splits the token on dots, rewrites the
 * base64 into the URL alphabet without padding, decodes it and parses it as a JSON object. It
 * answers nullopt only when the token does not have three parts, and throws Failure for any bad
 * content. Both public functions catch Failure, write its text to the console and return nullopt,
 * so a malformed token reaches callers as an empty answer rather than as that exception.
 */
#include "jwt_utils.h"

#include "console.h"
#include "failure.h"
#include "json_document.h"

#include <QByteArray>
#include <QStringList>
#include <limits>

namespace {

// The decoded middle part; nullopt when the token has not exactly three parts.
// Raises Failure when the middle part is not base64 JSON.
std::optional<JsonDocument> payloadOf(const QString &token)
{
    // split keeps empty parts, so "a..c" still counts as three parts and goes on to decode an
    // empty middle.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray middle = parts[1].toLatin1();
    // Mapping '+' and '/' to their URL forms and dropping '=' lets tokens in either base64
    // alphabet decode under Base64UrlEncoding: "ab+/==" becomes "ab-_".
    middle.replace('+', '-').replace('/', '_');
    while (middle.endsWith('='))
        middle.chop(1);
    const auto decoded = QByteArray::fromBase64Encoding(
        middle, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // With AbortOnBase64DecodingErrors, a character outside the alphabet fails the decode instead
    // of being skipped.
    if (!decoded)
        throw Failure(QStringLiteral("JWT载荷不是有效的base64"), Failure::Kind::Format);
    std::optional<JsonDocument> payload =
        JsonDocument::parse(std::string_view(decoded.decoded.constData(), size_t(decoded.decoded.size())));
    if (!payload)
        throw Failure(QStringLiteral("JWT载荷不是有效的JSON"), Failure::Kind::Format);
    // Valid JSON that is not an object, such as "[1]" or "42", is refused here, so the claim
    // lookups always search an object.
    if (!payload->root().isObject())
        throw Failure(QStringLiteral("JWT载荷不是JSON对象"), Failure::Kind::Format);
    return payload;
}

// JSON null counts as an absent claim. Any other value that is not an integer throws, so
// "exp":"1700" is an error and not a number.
std::optional<qint64> integerOrNull(const JsonValue &value, const char *key)
{
    if (value.isNull())
        return std::nullopt;
    if (!value.isInteger())
        throw Failure(QStringLiteral("JWT字段 %1 不是整数").arg(QLatin1String(key)), Failure::Kind::Format);
    // An unsigned value past the signed range would wrap to a negative number.
    if (value.type() == JsonValue::Type::Unsigned && value.uint64() > quint64(std::numeric_limits<qint64>::max()))
        throw Failure(QStringLiteral("JWT字段 %1 超出范围").arg(QLatin1String(key)), Failure::Kind::Format);
    return value.int64();
}

} // namespace

std::optional<qint64> JwtUtils::getUserIdFromToken(const QString &token)
{
    try {
        const auto payload = payloadOf(token);
        if (!payload)
            return std::nullopt;
        const JsonValue claims = payload->root();
        // The first key present decides the answer: {"userId":null,"id":5} gives nullopt without
        // looking at "id".
        for (const char *key : {"userId", "id"}) {
            if (const auto value = claims.find(key))
                return integerOrNull(*value, key);
        }
        if (const auto sub = claims.find("sub")) {
            if (sub->isInteger())
                return sub->int64();
            // A string "sub" must be decimal digits throughout: "42" gives 42 and "42a" gives
            // nullopt. A "sub" that is neither an integer nor a string also gives nullopt without
            // throwing.
            if (sub->isString()) {
                bool ok = false;
                const qint64 id = sub->text().toLongLong(&ok, 10);
                return ok ? std::optional<qint64>(id) : std::nullopt;
            }
        }
        return std::nullopt;
    } catch (const Failure &f) {
        console(QStringLiteral("JWT解析用户ID错误: ") + f.printable());
        return std::nullopt;
    }
}

std::optional<qint64> JwtUtils::getExpiresInFromToken(const QString &token)
{
    try {
        const auto payload = payloadOf(token);
        if (!payload)
            return std::nullopt;
        const JsonValue claims = payload->root();
        const auto expValue = claims.find("exp");
        if (!expValue)
            return std::nullopt;
        const auto exp = integerOrNull(*expValue, "exp");
        const auto iatValue = claims.find("iat");
        const auto iat = iatValue ? integerOrNull(*iatValue, "iat") : std::nullopt;
        // A missing or null "exp" returns nullopt quietly. When "exp" is present, a missing or
        // null "iat" or a null "exp" is reported as an error.
        if (!exp || !iat)
            throw Failure(QStringLiteral("JWT缺少exp或iat"), Failure::Kind::Format);
        qint64 lifetime = 0;
        // For example, exp 1700003600 minus iat 1700000000 gives 3600. A difference past the
        // qint64 range, such as exp at the maximum and iat −1, throws instead of wrapping.
        if (__builtin_sub_overflow(*exp, *iat, &lifetime))
            throw Failure(QStringLiteral("JWT有效期超出范围"), Failure::Kind::Format);
        return lifetime;
    } catch (const Failure &f) {
        console(QStringLiteral("JWT解析错误: ") + f.printable());
        return std::nullopt;
    }
}
