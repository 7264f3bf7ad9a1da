#include "secure_store.h"

#include "console.h"
#include "module_directory.h"

#include <QCoreApplication>
#include <QCoroThread>
#include <QLibrary>
#include <QThread>

#include <functional>

namespace {

using CreateStore = SecureStore *(*)(const QString &service);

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

// Each operation runs on the store's thread with a backend of its own, and its answer comes back
// to the caller's thread. It holds copies of what it needs: the caller and its store may be gone
// by the time the store's thread runs it.
template<typename Result>
QCoro::Task<Result> onStoreThread(QString service, Result unreachable, std::function<QCoro::Task<Result>(SecureStore &)> operation)
{
    QThread *const caller = QThread::currentThread();
    co_await QCoro::moveToThread(storeThread());
    Result result = std::move(unreachable);
    if (const CreateStore create = backendFactory()) {
        const std::unique_ptr<SecureStore> store(create(service));
        QCoro::Task<Result> running = operation(*store);
        result = co_await std::move(running);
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
