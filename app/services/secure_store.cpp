#include "secure_store.h"

#include "console.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroThread>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>

#include <functional>

#include <dlfcn.h>

namespace {

using CreateStore = SecureStore *(*)(const QString &service);

// The backend module sits beside this library (or, linked statically, beside the program).
QString moduleDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&moduleDirectory), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

// Loaded once, at the first store operation of the process; null when the module is missing.
CreateStore backendFactory()
{
    static const CreateStore create = []() -> CreateStore {
        QLibrary module(moduleDirectory() + QStringLiteral("/mirelune_keyring"));
        auto *found = module.load() ? reinterpret_cast<CreateStore>(module.resolve("mirelune_keychain_store")) : nullptr;
        if (!found)
            console(QStringLiteral("无法加载系统凭据存储模块: ") + module.errorString());
        return found;
    }();
    return create;
}

// The store's work runs on a thread of its own: loading the keyring libraries, the key exchange
// that opens the encrypted session and the waits on the store's answers then overlap the first
// screen's preparation instead of preceding it. Made at the first store operation of the process
// and ended with the application.
QThread *storeThread()
{
    static QThread *const thread = [] {
        auto *made = new QThread;
        made->setObjectName(QStringLiteral("credential store"));
        made->start();
        qAddPostRoutine([] {
            thread->quit();
            // A thread that does not end in time is left to the process's exit.
            if (thread->wait(QDeadlineTimer(2000)))
                delete thread;
        });
        return made;
    }();
    return thread;
}

// Operations take turns on the store's thread, in the order they were asked: a read that follows a
// write sees what it wrote, even while the write is still waiting on the store. Made on the
// store's thread and used only there.
class StoreTurns : public QObject
{
    Q_OBJECT
public:
    static StoreTurns &onThisThread()
    {
        static StoreTurns *const turns = new StoreTurns;
        return *turns;
    }

    QCoro::Task<void> take()
    {
        const quint64 ticket = m_issued++;
        while (ticket != m_serving)
            co_await qCoro(this, &StoreTurns::advanced);
    }

    // Ends the turn taken when it goes.
    struct Turn {
        StoreTurns &turns;
        ~Turn()
        {
            ++turns.m_serving;
            Q_EMIT turns.advanced();
        }
    };

Q_SIGNALS:
    void advanced();

private:
    quint64 m_issued = 0;
    quint64 m_serving = 0;
};

// Each operation runs on the store's thread with a backend of its own, and its answer comes back
// to the caller's thread. It holds copies of what it needs: the caller and its store may be gone
// by the time the store's thread runs it.
template<typename Result>
QCoro::Task<Result> onStoreThread(QString service, Result unreachable, std::function<QCoro::Task<Result>(SecureStore &)> operation)
{
    QThread *const caller = QThread::currentThread();
    co_await QCoro::moveToThread(storeThread());
    StoreTurns &turns = StoreTurns::onThisThread();
    QCoro::Task<void> turn = turns.take();
    co_await std::move(turn);
    Result result = std::move(unreachable);
    {
        const StoreTurns::Turn held{turns};
        if (const CreateStore create = backendFactory()) {
            const std::unique_ptr<SecureStore> store(create(service));
            QCoro::Task<Result> running = operation(*store);
            result = co_await std::move(running);
        }
    }
    co_await QCoro::moveToThread(caller);
    co_return result;
}

} // namespace

KeychainStore::KeychainStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<SecureStore::ReadResult> KeychainStore::read(const QString &key)
{
    return onStoreThread<ReadResult>(m_service, {false, std::nullopt}, [key](SecureStore &store) { return store.read(key); });
}

QCoro::Task<bool> KeychainStore::write(const QString &key, const QString &value)
{
    return onStoreThread<bool>(m_service, false, [key, value](SecureStore &store) { return store.write(key, value); });
}

QCoro::Task<bool> KeychainStore::remove(const QString &key)
{
    return onStoreThread<bool>(m_service, false, [key](SecureStore &store) { return store.remove(key); });
}

#include "secure_store.moc"
