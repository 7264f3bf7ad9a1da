#pragma once
// The one failure type of the backend client and the input checks.
#include "mirelune_export.h"

#include <QString>
#include <exception>
#include <memory>

class MIRELUNE_EXPORT Failure : public std::exception
{
public:
    enum class Kind {
        App,     // our own checks and the backend's refusals
        Timeout, // a time limit passed
        Network, // the connection could not be made or broke off
        Format,  // a body that is not the JSON we expected
    };

    explicit Failure(QString message, Kind kind = Kind::App, QString uri = {});

    // A failure whose message is the prefix followed by the inner failure's printable form,
    // so prefixes nest; the inner failure stays reachable as the cause.
    static Failure wrap(const QString &prefix, const Failure &inner);

    const QString &message() const { return m_message; }
    QString printable() const { return QStringLiteral("Exception: ") + m_message; }
    Kind kind() const { return m_kind; }
    QString kindName() const;
    const QString &uri() const { return m_uri; }
    const Failure *cause() const { return m_cause.get(); }
    // The innermost failure of the cause chain (this one when there is no cause).
    const Failure &rootCause() const;

    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    Kind m_kind;
    QString m_uri;
    std::shared_ptr<const Failure> m_cause;
    QByteArray m_what;
};

// Any exception of an operation's steps as the one failure type, so it can be wrapped.
MIRELUNE_EXPORT Failure asFailure(const std::exception &e);

// What a screen shows: the printable form with every "Exception: " removed.
MIRELUNE_EXPORT QString withoutExceptionPrefix(QString text);
