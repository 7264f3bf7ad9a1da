// The credential store's backend on qtkeychain, built as a module of its own that KeychainStore
// loads at its first use: a start without a stored session never loads the keyring library.
#include "secure_store.h"

#include <QCoroSignal>
#include <QScopedPointer>
#include <qt6keychain/keychain.h>

namespace {

class QtKeychainStore : public SecureStore
{
public:
    explicit QtKeychainStore(QString service)
        : m_service(std::move(service))
    {
    }

    QCoro::Task<ReadResult> read(const QString &key) override
    {
        QScopedPointer<QKeychain::ReadPasswordJob, QScopedPointerDeleteLater> owner(new QKeychain::ReadPasswordJob(m_service));
        auto *job = owner.get();
        job->setAutoDelete(false);
        job->setKey(key);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::NoError)
            co_return ReadResult{true, job->textData()};
        if (job->error() == QKeychain::EntryNotFound)
            co_return ReadResult{true, std::nullopt};
        co_return ReadResult{false, std::nullopt};
    }

    QCoro::Task<bool> write(const QString &key, const QString &value) override
    {
        QScopedPointer<QKeychain::WritePasswordJob, QScopedPointerDeleteLater> owner(new QKeychain::WritePasswordJob(m_service));
        auto *job = owner.get();
        job->setAutoDelete(false);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        co_return job->error() == QKeychain::NoError;
    }

    QCoro::Task<bool> remove(const QString &key) override
    {
        QScopedPointer<QKeychain::DeletePasswordJob, QScopedPointerDeleteLater> owner(new QKeychain::DeletePasswordJob(m_service));
        auto *job = owner.get();
        job->setAutoDelete(false);
        job->setKey(key);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    }

private:
    QString m_service;
};

} // namespace

extern "C" Q_DECL_EXPORT SecureStore *mirelune_keychain_store(const QString &service)
{
    return new QtKeychainStore(service);
}
