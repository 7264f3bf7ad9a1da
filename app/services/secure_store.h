#pragma once
// The platform's protected credential store (the Secret Service over D-Bus).
#include "mirelune_export.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class MIRELUNE_EXPORT SecureStore
{
public:
    virtual ~SecureStore() = default;

    struct ReadResult {
        bool available = true;         // false: no credential store could be reached
        std::optional<QString> value;  // the entry, when present
    };

    virtual QCoro::Task<ReadResult> read(const QString &key) = 0;
    // false when the store could not take the entry; the caller must not write it elsewhere.
    virtual QCoro::Task<bool> write(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<bool> remove(const QString &key) = 0;
};

// The Secret Service, spoken by a module loaded at the first operation
// (services/secret_service_backend.cpp), so a start that never asks the store never loads it.
// Operations run on a thread of the store's own. Without the module the store is unreachable
// (read: not available; write, remove: false).
class MIRELUNE_EXPORT KeychainStore : public SecureStore
{
public:
    explicit KeychainStore(QString service = QStringLiteral("Mirelune"));
    QCoro::Task<ReadResult> read(const QString &key) override;
    QCoro::Task<bool> write(const QString &key, const QString &value) override;
    QCoro::Task<bool> remove(const QString &key) override;

private:
    QString m_service;
};
