// The credential store's backend: a client of the desktop's Secret Service (gnome-keyring, KWallet,
// KeePassXC) on Qt D-Bus, built as a module of its own that KeychainStore loads at its first use.
// Secrets cross the bus only inside the encrypted session (secret_session.h); a service that
// refuses it is treated as no store at all. Entries carry the label and attributes the earlier
// qtkeychain store gave them, so an entry written by either is read, replaced and removed by the
// other.
#include "secret_session.h"
#include "secure_store.h"

#include "console.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QScopedPointer>

#include <memory>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kNoObject = QStringLiteral("/");
const QString kAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
// A service that does not answer a call in this time is taken as unreachable. Prompts are
// waited for as long as the user takes, or until the operation is given up (SecureStore::abandon).
constexpr int kCallTimeoutMs = 10000;

using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<SecretValue>();
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(registered);
}

QDBusMessage methodCall(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return message;
}

QCoro::Task<QDBusMessage> call(const QDBusMessage &message)
{
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, kCallTimeoutMs);
    // Without a bus the call is answered at once, with an error, and no watcher would ever hear of it.
    if (!pending.isFinished()) {
        // Deleted later: the coroutine resumes inside the watcher's own signal.
        QScopedPointer<QDBusPendingCallWatcher, QScopedPointerDeleteLater> watcher(new QDBusPendingCallWatcher(pending));
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    }
    co_return pending.reply();
}

// The reply is an answer of the expected shape; anything else is said on the console (the error's
// name only: the service's own words are not ours to print).
bool answered(const QDBusMessage &reply, const QString &method, QLatin1String signature)
{
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == signature)
        return true;
    console(QStringLiteral("系统凭据存储未完成 %1: %2").arg(method, reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : reply.signature()));
    return false;
}

template<typename T>
T argument(const QDBusMessage &reply, int index)
{
    return qdbus_cast<T>(reply.arguments().at(index));
}

// The answer of a prompt, delivered on the store's thread.
class PromptAnswer : public QObject
{
    Q_OBJECT
public:
    bool finished = false;
    bool dismissed = true;
    QVariant result;

Q_SIGNALS:
    void done();

public Q_SLOTS:
    void completed(bool dismissedByUser, const QDBusVariant &value)
    {
        dismissed = dismissedByUser;
        result = value.variant();
        finish();
    }
    void finish()
    {
        finished = true;
        Q_EMIT done();
    }
};

// Says when an operation is given up; lives on the store's thread with the operation's backend.
class Abandoned : public QObject
{
    Q_OBJECT
public:
    bool given = false;

    void give()
    {
        if (given)
            return;
        given = true;
        Q_EMIT up();
    }

Q_SIGNALS:
    void up();
};

// Shows the prompt the service asked for and waits for the user. Its result, or nothing when the
// user dismissed it, the service left the bus or the operation was given up meanwhile (the prompt
// is then dismissed, so the service holds nothing for it either).
QCoro::Task<std::optional<QVariant>> prompt(const QDBusObjectPath &path, const Abandoned &abandoned)
{
    if (abandoned.given)
        co_return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QScopedPointer<PromptAnswer, QScopedPointerDeleteLater> answer(new PromptAnswer);
    QObject::connect(&abandoned, &Abandoned::up, answer.get(), &PromptAnswer::finish);
    auto *gone = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForUnregistration, answer.get());
    QObject::connect(gone, &QDBusServiceWatcher::serviceUnregistered, answer.get(), &PromptAnswer::finish);
    const QString completed = QStringLiteral("Completed");
    if (!bus.connect(kService, path.path(), kPromptInterface, completed, answer.get(), SLOT(completed(bool, QDBusVariant))))
        co_return std::nullopt;
    const QDBusMessage request = methodCall(path.path(), kPromptInterface, QStringLiteral("Prompt"), {QString()});
    const QDBusMessage reply = co_await call(request);
    if (answered(reply, QStringLiteral("Prompt"), QLatin1String("")) && !answer->finished)
        co_await qCoro(answer.get(), &PromptAnswer::done);
    bus.disconnect(kService, path.path(), kPromptInterface, completed, answer.get(), SLOT(completed(bool, QDBusVariant)));
    if (abandoned.given) {
        bus.send(methodCall(path.path(), kPromptInterface, QStringLiteral("Dismiss")));
        co_return std::nullopt;
    }
    if (!answer->finished || answer->dismissed)
        co_return std::nullopt;
    co_return answer->result;
}

// Follows the prompt a call answered with, if any: true when there was none or the user accepted it.
QCoro::Task<bool> followPrompt(const QDBusObjectPath &path, const Abandoned &abandoned, QVariant *result = nullptr)
{
    if (path.path() == kNoObject)
        co_return true;
    const std::optional<QVariant> answer = co_await prompt(path, abandoned);
    if (answer && result)
        *result = *answer;
    co_return answer.has_value();
}

// What a CreateItem or CreateCollection answer made: the object itself, or the one its prompt
// made once the user accepted it; nothing when the user dismissed it.
QCoro::Task<std::optional<QDBusObjectPath>> created(const QDBusMessage &reply, const Abandoned &abandoned)
{
    const auto made = argument<QDBusObjectPath>(reply, 0);
    if (made.path() != kNoObject)
        co_return made;
    QVariant result;
    const QDBusObjectPath promptPath = argument<QDBusObjectPath>(reply, 1);
    if (!co_await followPrompt(promptPath, abandoned, &result))
        co_return std::nullopt;
    co_return qdbus_cast<QDBusObjectPath>(result);
}

QCoro::Task<bool> unlock(const Paths &objects, const Abandoned &abandoned)
{
    const QDBusMessage request = methodCall(kServicePath, kServiceInterface, QStringLiteral("Unlock"), {QVariant::fromValue(objects)});
    const QDBusMessage reply = co_await call(request);
    if (!answered(reply, QStringLiteral("Unlock"), QLatin1String("aoo")))
        co_return false;
    const auto promptPath = argument<QDBusObjectPath>(reply, 1);
    co_return co_await followPrompt(promptPath, abandoned);
}

struct Found {
    Paths unlocked;
    Paths locked;
};

QCoro::Task<std::optional<Found>> search(const Attributes &attributes)
{
    const QDBusMessage request = methodCall(kServicePath, kServiceInterface, QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
    const QDBusMessage reply = co_await call(request);
    if (!answered(reply, QStringLiteral("SearchItems"), QLatin1String("aoao")))
        co_return std::nullopt;
    co_return Found{argument<Paths>(reply, 0), argument<Paths>(reply, 1)};
}

// An encrypted session with the service, closed when this goes.
struct Session {
    SecretSessionKeys keys;
    QDBusObjectPath path;

    ~Session()
    {
        if (!path.path().isEmpty() && path.path() != kNoObject)
            QDBusConnection::sessionBus().send(methodCall(path.path(), kSessionInterface, QStringLiteral("Close")));
    }
};

QCoro::Task<std::unique_ptr<Session>> openSession()
{
    auto session = std::make_unique<Session>();
    const QVariantList arguments{kAlgorithm, QVariant::fromValue(QDBusVariant(session->keys.publicKey()))};
    const QDBusMessage request = methodCall(kServicePath, kServiceInterface, QStringLiteral("OpenSession"), arguments);
    const QDBusMessage reply = co_await call(request);
    if (!answered(reply, QStringLiteral("OpenSession"), QLatin1String("vo")))
        co_return std::unique_ptr<Session>();
    session->path = argument<QDBusObjectPath>(reply, 1);
    const QVariant peer = argument<QDBusVariant>(reply, 0).variant();
    if (peer.metaType() != QMetaType::fromType<QByteArray>() || !session->keys.agree(peer.toByteArray())) {
        console(QStringLiteral("系统凭据存储的加密会话无效"));
        co_return std::unique_ptr<Session>();
    }
    co_return session;
}

// The store's operations take turns, in the order they were asked: a read that follows a write
// sees what it wrote, even while the write still waits on the service. Every operation runs on
// the store's one thread (secure_store.cpp), which is where this lives and is used.
class Turns : public QObject
{
    Q_OBJECT
public:
    // Ends its turn when it goes.
    class Turn
    {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept
            : m_turns(std::exchange(other.m_turns, nullptr))
        {
        }
        Turn &operator=(Turn &&other) noexcept
        {
            std::swap(m_turns, other.m_turns);
            return *this;
        }
        ~Turn()
        {
            if (m_turns)
                m_turns->next();
        }

    private:
        friend class Turns;
        explicit Turn(Turns *turns)
            : m_turns(turns)
        {
        }
        Turns *m_turns = nullptr;
    };

    static QCoro::Task<Turn> take()
    {
        static Turns *const turns = new Turns;
        const quint64 ticket = turns->m_issued++;
        while (ticket != turns->m_serving)
            co_await qCoro(turns, &Turns::advanced);
        co_return Turn(turns);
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

class SecretServiceStore : public SecureStore
{
public:
    explicit SecretServiceStore(QString service)
        : m_service(std::move(service))
    {
        registerTypes();
    }

    QCoro::Task<ReadResult> read(const QString &key) override
    {
        const Turns::Turn turn = co_await Turns::take();
        if (m_abandoned.given)
            co_return ReadResult{false, std::nullopt};
        // What the earlier store looked an entry up by.
        const Attributes query{{QStringLiteral("user"), key}, {QStringLiteral("server"), m_service}, {QStringLiteral("type"), QStringLiteral("plaintext")}};
        const std::optional<Found> found = co_await search(query);
        if (!found)
            co_return ReadResult{false, std::nullopt};
        Paths items = found->unlocked;
        if (items.isEmpty()) {
            if (found->locked.isEmpty())
                co_return ReadResult{true, std::nullopt};
            items = {found->locked.first()};
            if (!co_await unlock(items, m_abandoned))
                co_return ReadResult{false, std::nullopt};
        }
        const std::unique_ptr<Session> session = co_await openSession();
        if (!session)
            co_return ReadResult{false, std::nullopt};
        const QDBusMessage request = methodCall(items.first().path(), kItemInterface, QStringLiteral("GetSecret"), {QVariant::fromValue(session->path)});
        const QDBusMessage reply = co_await call(request);
        if (!answered(reply, QStringLiteral("GetSecret"), QLatin1String("(oayays)")))
            co_return ReadResult{false, std::nullopt};
        const SecretValue secret = argument<SecretValue>(reply, 0);
        std::optional<QByteArray> plain = session->keys.open(secret.parameters, secret.value);
        if (!plain) {
            console(QStringLiteral("系统凭据存储的条目无法解密"));
            co_return ReadResult{false, std::nullopt};
        }
        const QString value = QString::fromUtf8(*plain);
        wipeSecret(*plain);
        co_return ReadResult{true, value};
    }

    QCoro::Task<bool> write(const QString &key, const QString &value) override
    {
        const Turns::Turn turn = co_await Turns::take();
        if (m_abandoned.given)
            co_return false;
        const std::optional<QDBusObjectPath> collection = co_await defaultCollection();
        if (!collection)
            co_return false;
        const std::unique_ptr<Session> session = co_await openSession();
        if (!session)
            co_return false;
        QByteArray plain = value.toUtf8();
        const SecretSessionKeys::Sealed sealed = session->keys.seal(plain);
        wipeSecret(plain);
        const SecretValue secret{session->path, sealed.parameters, sealed.value, QStringLiteral("text/plain; charset=utf8")};
        // The earlier store's label and attributes, with libsecret's name of its schema.
        const Attributes attributes{{QStringLiteral("user"), key},
                                    {QStringLiteral("server"), m_service},
                                    {QStringLiteral("type"), QStringLiteral("plaintext")},
                                    {QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")}};
        const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Item.Label"), m_service},
                                     {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes)}};
        const QVariantList arguments{properties, QVariant::fromValue(secret), true};
        const QDBusMessage request = methodCall(collection->path(), kCollectionInterface, QStringLiteral("CreateItem"), arguments);
        const QDBusMessage reply = co_await call(request);
        if (!answered(reply, QStringLiteral("CreateItem"), QLatin1String("oo")))
            co_return false;
        const std::optional<QDBusObjectPath> item = co_await created(reply, m_abandoned);
        if (!item)
            co_return false;
        // An entry of the same key with other attributes (written by another program) would be
        // found beside this one; it goes. Failing that, the entry is still written.
        co_await removeEntries(key, *item);
        co_return true;
    }

    QCoro::Task<bool> remove(const QString &key) override
    {
        const Turns::Turn turn = co_await Turns::take();
        if (m_abandoned.given)
            co_return false;
        const QDBusObjectPath keepNone;
        co_return co_await removeEntries(key, keepNone);
    }

    void abandon() override { m_abandoned.give(); }

private:
    // The default collection, made when there is none (a fresh keyring) and unlocked.
    QCoro::Task<std::optional<QDBusObjectPath>> defaultCollection()
    {
        const QDBusMessage request = methodCall(kServicePath, kServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
        const QDBusMessage reply = co_await call(request);
        if (!answered(reply, QStringLiteral("ReadAlias"), QLatin1String("o")))
            co_return std::nullopt;
        QDBusObjectPath collection = argument<QDBusObjectPath>(reply, 0);
        if (collection.path() == kNoObject) {
            const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Default keyring")}};
            const QDBusMessage create = methodCall(kServicePath, kServiceInterface, QStringLiteral("CreateCollection"), {properties, QStringLiteral("default")});
            const QDBusMessage made = co_await call(create);
            if (!answered(made, QStringLiteral("CreateCollection"), QLatin1String("oo")))
                co_return std::nullopt;
            const std::optional<QDBusObjectPath> fresh = co_await created(made, m_abandoned);
            if (!fresh)
                co_return std::nullopt;
            collection = *fresh;
        }
        const Paths collections{collection};
        if (!co_await unlock(collections, m_abandoned))
            co_return std::nullopt;
        co_return collection;
    }

    // Deletes every entry of the key (of any type, as the earlier store did) but `keep`. True when
    // none of them is left.
    QCoro::Task<bool> removeEntries(const QString &key, const QDBusObjectPath &keep)
    {
        const Attributes query{{QStringLiteral("user"), key}, {QStringLiteral("server"), m_service}};
        const std::optional<Found> found = co_await search(query);
        if (!found)
            co_return false;
        if (!found->locked.isEmpty() && !co_await unlock(found->locked, m_abandoned))
            co_return false;
        for (const QDBusObjectPath &item : found->unlocked + found->locked) {
            if (item == keep)
                continue;
            const QDBusMessage request = methodCall(item.path(), kItemInterface, QStringLiteral("Delete"));
            const QDBusMessage reply = co_await call(request);
            if (!answered(reply, QStringLiteral("Delete"), QLatin1String("o")))
                co_return false;
            const auto promptPath = argument<QDBusObjectPath>(reply, 0);
            if (!co_await followPrompt(promptPath, m_abandoned))
                co_return false;
        }
        co_return true;
    }

    QString m_service;
    Abandoned m_abandoned;
};

} // namespace

extern "C" Q_DECL_EXPORT SecureStore *mirelune_keychain_store(const QString &service)
{
    return new SecretServiceStore(service);
}

#include "secret_service_backend.moc"
