#include "secure_store.h"

#include "console.h"
#include "module_directory.h"

#include <QCoreApplication>
#include <QCoroThread>
#include <QLibrary>
#include <QThread>
#include <QTimer>

#include <atomic>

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

// A QObject of the store's thread, through which work is handed to it.
QObject *storeThreadContext()
{
    static QObject *const context = [] {
        auto *made = new QObject;
        made->moveToThread(storeThread());
        return made;
    }();
    return context;
}

} // namespace

// One operation under way, as its caller and the store's thread both see it.
struct KeychainStore::Running {
    std::atomic<bool> abandoned = false;
    SecureStore *backend = nullptr; // touched on the store's thread only

    // From the caller's thread: the backend hears of it on its own thread.
    void abandon(const std::shared_ptr<Running> &self)
    {
        if (abandoned.exchange(true))
            return;
        QMetaObject::invokeMethod(storeThreadContext(), [self] {
            if (self->backend)
                self->backend->abandon();
        }, Qt::QueuedConnection);
    }
};

namespace {

// Each operation runs on the store's thread with a backend of its own, and its answer comes back
// to the caller's thread. It holds copies of what it needs: the caller and its store may be gone
// by the time the store's thread runs it.
template<typename Result>
QCoro::Task<Result> onStoreThread(QString service, Result unreachable, std::function<QCoro::Task<Result>(SecureStore &)> operation,
                                  std::shared_ptr<KeychainStore::Running> running)
{
    QThread *const caller = QThread::currentThread();
    co_await QCoro::moveToThread(storeThread());
    Result result = std::move(unreachable);
    const CreateStore create = backendFactory();
    if (create && !running->abandoned) {
        const std::unique_ptr<SecureStore> store(create(service));
        running->backend = store.get();
        // Given up before the backend was there to hear it.
        if (running->abandoned)
            store->abandon();
        QCoro::Task<Result> task = operation(*store);
        result = co_await std::move(task);
        running->backend = nullptr;
    }
    co_await QCoro::moveToThread(caller);
    co_return result;
}

} // namespace

KeychainStore::KeychainStore(QString service, std::chrono::milliseconds limit)
    : m_service(std::move(service))
    , m_limit(limit)
{
}

KeychainStore::~KeychainStore() = default;

template<typename Result>
QCoro::Task<Result> KeychainStore::run(Result unreachable, std::function<QCoro::Task<Result>(SecureStore &)> operation)
{
    auto running = std::make_shared<Running>();
    m_running.removeIf([](const std::weak_ptr<Running> &r) { return r.expired(); });
    m_running.append(running);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [running] {
        console(QStringLiteral("系统凭据存储的操作超时，已放弃"));
        running->abandon(running);
    });
    limit.start(m_limit);
    QCoro::Task<Result> task = onStoreThread<Result>(m_service, std::move(unreachable), std::move(operation), running);
    co_return co_await std::move(task);
}

void KeychainStore::abandon()
{
    for (const std::weak_ptr<Running> &r : std::as_const(m_running)) {
        if (const std::shared_ptr<Running> running = r.lock())
            running->abandon(running);
    }
    m_running.clear();
}

QCoro::Task<SecureStore::ReadResult> KeychainStore::read(const QString &key)
{
    return run<ReadResult>({false, std::nullopt}, [key](SecureStore &store) { return store.read(key); });
}

QCoro::Task<bool> KeychainStore::write(const QString &key, const QString &value)
{
    return run<bool>(false, [key, value](SecureStore &store) { return store.write(key, value); });
}

QCoro::Task<bool> KeychainStore::remove(const QString &key)
{
    return run<bool>(false, [key](SecureStore &store) { return store.remove(key); });
}
