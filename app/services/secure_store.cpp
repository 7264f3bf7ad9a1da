#include "secure_store.h"

#include <QCoroSignal>
#include <QScopedPointer>
#include <qt6keychain/keychain.h>

KeychainStore::KeychainStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<SecureStore::ReadResult> KeychainStore::read(const QString &key)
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

QCoro::Task<bool> KeychainStore::write(const QString &key, const QString &value)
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

QCoro::Task<bool> KeychainStore::remove(const QString &key)
{
    QScopedPointer<QKeychain::DeletePasswordJob, QScopedPointerDeleteLater> owner(new QKeychain::DeletePasswordJob(m_service));
    auto *job = owner.get();
    job->setAutoDelete(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}
