#pragma once
// The platform's protected credential store: the desktop's Secret Service (gnome-keyring,
// KWallet, KeePassXC) through qtkeychain and libsecret.
//
// - Only the token pair lives here ("token"); the user stays in the preference file, and a token an
//   older version left there is moved here (AuthService). When no store can be reached the session
//   lasts for the run and the console says so: the token is never written in the clear
//   (qtkeychain's plain-text fallback stays off).
// - qtkeychain reports every failure (no bus, no service, a locked keyring, no libsecret) alike:
//   any failure counts as no store.
// - Entries: label `Mirelune`; `user` = key, `server` = `Mirelune`, `type` = `plaintext`,
//   `xdg:schema` = `org.qt.keychain` (`secret-tool lookup user token server Mirelune`).
// - The backend is a module (services/keychain_backend.cpp) loaded at the first operation, so a
//   signed-out start never loads qtkeychain, libsecret and GIO; its work (about 35 M instructions,
//   two thirds of it libsecret's key exchange: bench/README.md) runs on the store's own thread,
//   overlapping the first screen's preparation.
// - A prompt to unlock the keyring is waited for until the operation is given up (abandon, or the
//   store's time limit); qtkeychain cannot withdraw it, so it stays with the keyring unanswered.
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
    // Gives up the operations under way: each ends soon as if no store could be reached, and none
    // holds back an operation asked after this call.
    virtual void abandon() {}
};

// qtkeychain, in a module loaded at the first operation. Operations run on a thread of the store's
// own, one at a time in the order asked. Without the module the store is unreachable (read: not
// available; write, remove: false).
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
