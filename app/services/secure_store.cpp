#include "secure_store.h"

#include "console.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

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

} // namespace

KeychainStore::KeychainStore(QString service)
    : m_service(std::move(service))
{
}

KeychainStore::~KeychainStore() = default;

SecureStore *KeychainStore::backend()
{
    if (!m_backend) {
        if (const CreateStore create = backendFactory())
            m_backend.reset(create(m_service));
    }
    return m_backend.get();
}

QCoro::Task<SecureStore::ReadResult> KeychainStore::read(const QString &key)
{
    SecureStore *store = backend();
    if (!store)
        co_return ReadResult{false, std::nullopt};
    QCoro::Task<ReadResult> reading = store->read(key);
    co_return co_await std::move(reading);
}

QCoro::Task<bool> KeychainStore::write(const QString &key, const QString &value)
{
    SecureStore *store = backend();
    if (!store)
        co_return false;
    QCoro::Task<bool> writing = store->write(key, value);
    co_return co_await std::move(writing);
}

QCoro::Task<bool> KeychainStore::remove(const QString &key)
{
    SecureStore *store = backend();
    if (!store)
        co_return false;
    QCoro::Task<bool> removing = store->remove(key);
    co_return co_await std::move(removing);
}
