#pragma once
// The platform's protected credential store (the Secret Service over D-Bus).
#include "mirelune_export.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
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
    // Gives up the operations under way: each ends soon as if no store could be reached, a prompt
    // it shows is dismissed, and none holds back an operation asked after this call.
    virtual void abandon() {}
};

// The Secret Service, spoken by a module loaded at the first operation
// (services/secret_service_backend.cpp), so a start that never asks the store never loads it.
// Operations run on a thread of the store's own. Without the module the store is unreachable
// (read: not available; write, remove: false).
// Every operation is given up (abandon) once it has run for `limit`: a prompt the user never
// answers does not hold the store for the rest of the run.
class MIRELUNE_EXPORT KeychainStore : public SecureStore
{
public:
    static constexpr std::chrono::milliseconds kDefaultLimit{120'000};

    explicit KeychainStore(QString service = QStringLiteral("Mirelune"), std::chrono::milliseconds limit = kDefaultLimit);
    ~KeychainStore() override;
    QCoro::Task<ReadResult> read(const QString &key) override;
    QCoro::Task<bool> write(const QString &key, const QString &value) override;
    QCoro::Task<bool> remove(const QString &key) override;
    void abandon() override;

    struct Running;

private:
    template<typename Result>
    QCoro::Task<Result> run(Result unreachable, std::function<QCoro::Task<Result>(SecureStore &)> operation);

    QString m_service;
    std::chrono::milliseconds m_limit;
    QList<std::weak_ptr<Running>> m_running;
};
