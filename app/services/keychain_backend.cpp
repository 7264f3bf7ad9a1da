// The credential store's backend on qtkeychain, built as a module of its own that KeychainStore
// loads at its first use, on the store's thread (secure_store.cpp).
#include "secure_store.h"

#include "console.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace {

// The store's operations take turns, in the order they were asked: a read that follows a write
// sees what it wrote, even while the write still waits on the keyring (a write is two jobs).
// Every operation runs on the store's one thread (secure_store.cpp), which is where this lives.
class Turns : public QObject
{
    Q_OBJECT
public:
    // Ends its turn when it goes.
    class Turn
    {
    public:
        explicit Turn(Turns *turns)
            : m_turns(turns)
        {
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { m_turns->next(); }

    private:
        Turns *m_turns;
    };

    // Waits for the caller's turn; the caller then holds a Turn until it is done.
    static QCoro::Task<Turns *> take()
    {
        static Turns *const turns = new Turns;
        const quint64 ticket = turns->m_issued++;
        while (ticket != turns->m_serving)
            co_await qCoro(turns, &Turns::advanced);
        co_return turns;
    }

Q_SIGNALS:
    void advanced();

private:
    void next()
    {
        ++m_serving;
        Q_EMIT advanced();
    }

    quint64 m_issued = 0;
    quint64 m_serving = 0;
};

// Ends the wait on a job: its answer, or the operation given up. Lives on the store's thread.
class Wait : public QObject
{
    Q_OBJECT
public:
    bool given = false;

Q_SIGNALS:
    void over();
};

class QtKeychainStore : public SecureStore
{
public:
    explicit QtKeychainStore(QString service)
        : m_service(std::move(service))
    {
    }

    QCoro::Task<ReadResult> read(const QString &key) override
    {
        QCoro::Task<Turns *> waiting = Turns::take();
        const Turns::Turn turn(co_await std::move(waiting));
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(key);
        QCoro::Task<QPointer<QKeychain::ReadPasswordJob>> running = run(job);
        const QPointer<QKeychain::ReadPasswordJob> done = co_await std::move(running);
        if (!done)
            co_return ReadResult{false, std::nullopt};
        if (done->error() == QKeychain::NoError)
            co_return ReadResult{true, done->textData()};
        if (done->error() == QKeychain::EntryNotFound)
            co_return ReadResult{true, std::nullopt};
        co_return ReadResult{false, std::nullopt};
    }

    QCoro::Task<bool> write(const QString &key, const QString &value) override
    {
        QCoro::Task<Turns *> waiting = Turns::take();
        const Turns::Turn turn(co_await std::move(waiting));
        // Another program's entry of the same key (other attributes, no schema name) would stay
        // beside this one and might be the one read back: every entry of the key goes first.
        // Its failure is the write's to report.
        QCoro::Task<bool> removing = removeAll(key);
        co_await std::move(removing);
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(key);
        job->setTextData(value);
        QCoro::Task<QPointer<QKeychain::WritePasswordJob>> running = run(job);
        const QPointer<QKeychain::WritePasswordJob> done = co_await std::move(running);
        co_return done && done->error() == QKeychain::NoError;
    }

    QCoro::Task<bool> remove(const QString &key) override
    {
        QCoro::Task<Turns *> waiting = Turns::take();
        const Turns::Turn turn(co_await std::move(waiting));
        QCoro::Task<bool> removing = removeAll(key);
        co_return co_await std::move(removing);
    }

    void abandon() override
    {
        m_wait.given = true;
        Q_EMIT m_wait.over();
    }

private:
    QCoro::Task<bool> removeAll(const QString &key)
    {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        job->setKey(key);
        QCoro::Task<QPointer<QKeychain::DeletePasswordJob>> running = run(job);
        const QPointer<QKeychain::DeletePasswordJob> done = co_await std::move(running);
        co_return done && (done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound);
    }

    // Starts the job and waits for its answer: the job, deleted later, or null when the operation
    // was given up first. qtkeychain runs one job at a time and cannot cancel one (libsecret holds
    // the job until the keyring answers, a prompt perhaps never), so a job given up is left to
    // finish and delete itself, and its end is announced now, so the jobs asked after it start.
    template<typename Job>
    QCoro::Task<QPointer<Job>> run(Job *job)
    {
        // Never a plain-text file in place of the keyring.
        job->setInsecureFallback(false);
        job->setAutoDelete(false);
        if (m_wait.given) {
            delete job;
            co_return QPointer<Job>();
        }
        const QMetaObject::Connection heard = QObject::connect(job, &QKeychain::Job::finished, &m_wait, &Wait::over);
        job->start();
        co_await qCoro(&m_wait, &Wait::over);
        QObject::disconnect(heard);
        if (m_wait.given) {
            job->setAutoDelete(true);
            Q_EMIT job->finished(job);
            co_return QPointer<Job>();
        }
        // Resumed inside the job's own signal: it goes once that has returned.
        job->deleteLater();
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            console(QStringLiteral("系统凭据存储未完成操作: ") + job->errorString());
        co_return QPointer<Job>(job);
    }

    QString m_service;
    Wait m_wait;
};

} // namespace

extern "C" Q_DECL_EXPORT SecureStore *mirelune_keychain_store(const QString &service)
{
    return new QtKeychainStore(service);
}

#include "keychain_backend.moc"
