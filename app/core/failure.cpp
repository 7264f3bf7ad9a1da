/*
 * Builds the single exception type: a message with a kind and optional URI, a what() text cached
 * as UTF-8, and an optional shared cause that wrap() chains and rootCause() follows. asFailure
 * turns any std::exception into this type.
 */
#include "failure.h"

#include "shown_text.h"

Failure::Failure(QString message, Kind kind, QString uri)
    : m_message(std::move(message))
    , m_kind(kind)
    , m_uri(std::move(uri))
    , m_what(printable().toUtf8())
{
}

Failure Failure::wrap(const QString &prefix, const Failure &inner)
{
    Failure outer(prefix + inner.printable(), inner.kind(), inner.uri());
    // Shared ownership lets copies of the outer failure share one cause chain.
    outer.m_cause = std::make_shared<const Failure>(inner);
    return outer;
}

QString Failure::kindName() const
{
    switch (m_kind) {
    case Kind::App: return QStringLiteral("Failure");
    case Kind::Timeout: return QStringLiteral("TimeoutFailure");
    case Kind::Network: return QStringLiteral("NetworkFailure");
    case Kind::Format: return QStringLiteral("FormatFailure");
    }
    return QStringLiteral("Failure");
}

const Failure &Failure::rootCause() const
{
    const Failure *f = this;
    while (f->m_cause)
        f = f->m_cause.get();
    return *f;
}

QString withoutExceptionPrefix(QString text)
{
    // Removes every occurrence, including the ones that nested wrap() calls stacked up.
    return text.remove(QStringLiteral("Exception: "));
}

Failure asFailure(const std::exception &e)
{
    if (const auto *f = dynamic_cast<const Failure *>(&e))
        return *f;
    // Another library's words may quote the input at length: only the shared cut of them is shown.
    return Failure(shownExcerpt(QString::fromUtf8(e.what())), Failure::Kind::Format);
}
