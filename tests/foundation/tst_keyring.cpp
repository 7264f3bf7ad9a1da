// The session in the real credential store (Secret Service over D-Bus), entries shared with
// another program on that store, the refusal to write the token anywhere else when no store can
// be reached, and what the store does with prompts a keyring may show and nobody answers.
#include "auth_service.h"
#include "console_capture.h"
#include "mapped_files.h"
#include "preferences.h"
#include "scripted_server.h"
#include "secure_store.h"
#include "test_session.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

using Paths = QList<QDBusObjectPath>;

// secret-tool (libsecret's command), the other program on the same store. Its output (a search
// writes the attributes to standard error, the rest to standard output); the exit code in
// `exitCode`.
QByteArray secretTool(const QStringList &arguments, const QByteArray &input = {}, int *exitCode = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000))
        qFatal("secret-tool did not finish");
    if (exitCode)
        *exitCode = tool.exitCode();
    return tool.readAllStandardOutput();
}

// A secret as the Secret Service carries it: session, parameters, value, content type.
struct SecretValue {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const SecretValue &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SecretValue &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using Secrets = QMap<QDBusObjectPath, SecretValue>;

} // namespace

Q_DECLARE_METATYPE(SecretValue)

namespace {

// A Secret Service on a bus of the test's own, giving answers no unlocked keyring gives: its one
// entry is locked, and the prompt to unlock it is accepted, dismissed, or (the first one) never
// answered. It offers only the plain session, so the secrets it is sent can be read; it answers on
// the test's thread, between the store's calls.
class OddSecretService : public QDBusVirtualObject
{
public:
    enum class Answer { Unlocked, PromptAccepted, PromptDismissed, FirstPromptNeverAnswered };

    Answer answer = Answer::Unlocked;
    QByteArray stored;
    QList<QByteArray> received; // secrets of CreateItem
    int prompts = 0;            // shown

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        const bool prompting = answer != Answer::Unlocked;
        QDBusMessage reply = message.createReply();
        if (member == u"OpenSession") {
            if (arguments.at(0).toString() != u"plain")
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"), QStringLiteral("plain only"));
            else
                reply << QVariant::fromValue(QDBusVariant(QString())) << QVariant::fromValue(QDBusObjectPath(kSession));
        } else if (member == u"SearchItems") {
            const Paths item{QDBusObjectPath(kItem)};
            reply << QVariant::fromValue(prompting && !m_unlocked ? Paths() : item) << QVariant::fromValue(prompting && !m_unlocked ? item : Paths());
        } else if (member == u"Unlock") {
            reply << QVariant::fromValue(prompting ? Paths() : qdbus_cast<Paths>(arguments.at(0)))
                  << QVariant::fromValue(QDBusObjectPath(prompting ? kPrompt : QStringLiteral("/")));
        } else if (member == u"Prompt") {
            connection.send(reply);
            // A prompt the user leaves open (or that another desktop shows where nobody looks).
            if (++prompts == 1 && answer == Answer::FirstPromptNeverAnswered)
                return true;
            const bool dismissed = answer == Answer::PromptDismissed;
            m_unlocked = !dismissed;
            QDBusMessage completed = QDBusMessage::createSignal(kPrompt, QStringLiteral("org.freedesktop.Secret.Prompt"), QStringLiteral("Completed"));
            completed << dismissed << QVariant::fromValue(QDBusVariant(QVariant::fromValue(dismissed ? Paths() : Paths{QDBusObjectPath(kItem)})));
            return connection.send(completed);
        } else if (member == u"GetSecrets") {
            Secrets secrets;
            if (!prompting || m_unlocked)
                secrets.insert(QDBusObjectPath(kItem), SecretValue{QDBusObjectPath(kSession), {}, stored, QStringLiteral("text/plain")});
            reply << QVariant::fromValue(secrets);
        } else if (member == u"CreateItem") {
            received << qdbus_cast<SecretValue>(arguments.at(1)).value;
            reply << QVariant::fromValue(QDBusObjectPath(kItem)) << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        } else if (member == u"Delete") {
            reply << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        } else if (member == u"GetAll") { // libsecret's proxies read the objects' properties
            reply << QVariant::fromValue(QVariantMap());
        } else {
            unknown << member;
        }
        return connection.send(reply);
    }

    QStringList unknown; // asked for and not known here

private:
    const QString kSession = QStringLiteral("/org/freedesktop/secrets/session/1");
    const QString kItem = QStringLiteral("/org/freedesktop/secrets/collection/odd/1");
    const QString kPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/1");
    bool m_unlocked = false;
};

// The odd service under the Secret Service's name on the test's own bus, for as long as it lives.
struct OddServiceOnBus {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("odd secret service"));
    OddSecretService odd;
    bool named = bus.registerService(QStringLiteral("org.freedesktop.secrets"));
    bool served = named && bus.registerVirtualObject(path(), &odd, QDBusConnection::SubPath);

    static QString path() { return QStringLiteral("/org/freedesktop/secrets"); }
    ~OddServiceOnBus()
    {
        bus.unregisterObject(path(), QDBusConnection::UnregisterTree);
        if (named)
            bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    }
};

} // namespace

class KeyringTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    InstalledTransport transport;
    const QString service = QStringLiteral("MireluneTest-%1").arg(QCoreApplication::applicationPid());

    // A session over these stores, as a new process would build it.
    std::unique_ptr<AuthService> sessionOver(SharedPreferencesPlugin &preferences)
    {
        return std::make_unique<AuthService>(AuthService::Origins{server.origin(), server.origin()}, preferences,
                                             std::make_shared<KeychainStore>(service));
    }

    QString signIn(AuthService &session)
    {
        const QString token = makeJwt(R"({"userId":5,"iat":1700000000,"exp":1700003600})");
        server.on("POST", "/api/auth/login", [token](const RecordedRequest &) {
            return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1"})").arg(token).toUtf8());
        });
        server.on("GET", "/api/auth/me", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"id":5,"username":"carol"})");
        });
        await(session.login(QStringLiteral("carol"), TestSecrets::password));
        return token;
    }

    // Whether a Secret Service answers on the session bus. The tests that need one skip without
    // it; the session's own test fails instead where the store is required.
    bool storeReachable()
    {
        KeychainStore probe(service);
        if (!await(probe.write(QStringLiteral("probe"), QStringLiteral("1"))))
            return false;
        await(probe.remove(QStringLiteral("probe")));
        return true;
    }

    // The entries of `key` as secret-tool lists them.
    QByteArray listed(const QString &key)
    {
        return secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("user"), key, QStringLiteral("server"), service});
    }

    static int entries(const QByteArray &listing)
    {
        return int(listing.count("\n[/")) + (listing.startsWith("[/") ? 1 : 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    void storesAndReloadsTheSession()
    {
        if (!storeReachable()) {
            if (qEnvironmentVariableIntValue("MIRELUNE_REQUIRE_KEYRING"))
                QFAIL("no Secret Service on the session bus");
            QSKIP("no Secret Service on the session bus");
        }

        QTemporaryDir dir;
        SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
        const QString token = signIn(*sessionOver(preferences));

        // A new process state reading the same stores.
        const auto restored = sessionOver(preferences);
        await(restored->initialize());
        QVERIFY(restored->isLoggedIn());
        QCOMPARE(restored->currentUser()->username, QStringLiteral("carol"));
        QCOMPARE(restored->token()->accessToken, token);
        QCOMPARE(restored->token()->expiresIn, 3600);

        QFile file(dir.filePath(QStringLiteral("settings.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(token.toLatin1()));

        await(restored->logout());
        KeychainStore check(service);
        const auto after = await(check.read(QStringLiteral("token")));
        QVERIFY(after.available);
        QVERIFY(!after.value);
    }

    void keepsOneEntryPerKey_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("token pair") << QStringLiteral(R"({"accessToken":"a.b.c","refreshToken":"d.e.f"})") << QStringLiteral("renewed");
        QTest::newRow("Chinese and emoji") << QStringLiteral("令牌：张三的会话✨") << QStringLiteral("新的令牌");
        QTest::newRow("a whole block") << QStringLiteral("0123456789abcdef") << QStringLiteral("0123456789abcde");
        QTest::newRow("long") << QStringLiteral("长").repeated(5000) << QStringLiteral("x").repeated(20000);
    }

    // Written, read back, written over and removed; secret-tool sees the same entry under the
    // earlier store's label and attributes throughout.
    void keepsOneEntryPerKey()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        if (!storeReachable())
            QSKIP("no Secret Service on the session bus");
        const QString key = QStringLiteral("token-%1").arg(QTest::currentDataTag());
        KeychainStore store(service);
        for (const QString &value : {first, second}) {
            QVERIFY(await(store.write(key, value)));
            const auto read = await(store.read(key));
            QVERIFY(read.available);
            QCOMPARE(read.value, std::optional<QString>(value));
            QCOMPARE(QString::fromUtf8(secretTool({QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"), service})), value);
            const QByteArray listing = listed(key);
            QCOMPARE(entries(listing), 1);
            const QList<QByteArray> lines = listing.split('\n');
            QVERIFY(lines.contains("label = " + service.toUtf8()));
            QVERIFY(lines.contains("schema = org.qt.keychain"));
            QVERIFY(lines.contains("attribute.type = plaintext"));
        }
        QVERIFY(await(store.remove(key)));
        QCOMPARE(entries(listed(key)), 0);
        const auto gone = await(store.read(key));
        QVERIFY(gone.available);
        QVERIFY(!gone.value);
        QVERIFY(await(store.remove(key))); // a missing entry is removed too
    }

    void readsAndReplacesAnotherWritersEntry_data()
    {
        QTest::addColumn<QStringList>("attributes");
        // What qtkeychain (through libsecret) wrote for earlier versions of the client.
        QTest::newRow("the earlier store's entry") << QStringList{QStringLiteral("type"), QStringLiteral("plaintext"), QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")};
        QTest::newRow("an entry without a schema name") << QStringList{QStringLiteral("type"), QStringLiteral("plaintext")};
    }

    void readsAndReplacesAnotherWritersEntry()
    {
        QFETCH(QStringList, attributes);
        if (!storeReachable())
            QSKIP("no Secret Service on the session bus");
        const QString key = QStringLiteral("token-%1").arg(QTest::currentDataTag());
        const QString earlier = QStringLiteral("earlier 令牌");
        int exitCode = -1;
        secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=") + service, QStringLiteral("user"), key, QStringLiteral("server"), service} + attributes,
                   earlier.toUtf8(), &exitCode);
        QCOMPARE(exitCode, 0);

        KeychainStore store(service);
        QCOMPARE(await(store.read(key)).value, std::optional<QString>(earlier));
        QVERIFY(await(store.write(key, QStringLiteral("later"))));
        QCOMPARE(entries(listed(key)), 1);
        QCOMPARE(await(store.read(key)).value, std::optional<QString>(QStringLiteral("later")));
        QVERIFY(await(store.remove(key)));
        secretTool({QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"), service}, {}, &exitCode);
        QCOMPARE(exitCode, 1);
    }

    void oddServiceAnswers_data()
    {
        QTest::addColumn<OddSecretService::Answer>("answer");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("found");
        using A = OddSecretService::Answer;
        QTest::newRow("unlocked") << A::Unlocked << true << true;
        QTest::newRow("unlocked through a prompt") << A::PromptAccepted << true << true;
        QTest::newRow("prompt dismissed") << A::PromptDismissed << true << false;
    }

    // Run on a bus of the test's own (dbus-run-session), where the test takes the Secret
    // Service's name.
    void oddServiceAnswers()
    {
        QFETCH(OddSecretService::Answer, answer);
        QFETCH(bool, available);
        QFETCH(bool, found);
        qDBusRegisterMetaType<SecretValue>();
        qDBusRegisterMetaType<Secrets>();
        OddServiceOnBus onBus;
        if (!onBus.named)
            QSKIP("the Secret Service's name is taken on this bus");
        QVERIFY(onBus.served);
        OddSecretService &odd = onBus.odd;
        odd.answer = answer;
        odd.stored = "secret";

        KeychainStore store(service);
        const auto read = await(store.read(QStringLiteral("token")));
        QCOMPARE(read.available, available);
        QCOMPARE(read.value, found ? std::optional<QString>(QStringLiteral("secret")) : std::nullopt);

        const QString value = QStringLiteral("令牌 written");
        QVERIFY(await(store.write(QStringLiteral("token"), value)));
        QCOMPARE(odd.received, QList<QByteArray>{value.toUtf8()});
        QCOMPARE(odd.unknown, QStringList());
    }

    void unansweredPromptHoldsBackNoSave_data()
    {
        QTest::addColumn<bool>("abandoned"); // by the user ("改为重新登录"); else the store's time limit
        QTest::newRow("read abandoned") << true;
        QTest::newRow("read timed out") << false;
    }

    // The start-up read waits on an unlock prompt nobody answers; once it is abandoned or has run
    // out of time, the next sign-in's token still reaches the store, although the keyring still
    // holds the first prompt open (qtkeychain cannot withdraw it).
    void unansweredPromptHoldsBackNoSave()
    {
        QFETCH(bool, abandoned);
        ConsoleCapture::clear();
        qDBusRegisterMetaType<SecretValue>();
        qDBusRegisterMetaType<Secrets>();
        OddServiceOnBus onBus;
        if (!onBus.named)
            QSKIP("the Secret Service's name is taken on this bus");
        QVERIFY(onBus.served);
        OddSecretService &odd = onBus.odd;
        odd.answer = OddSecretService::Answer::FirstPromptNeverAnswered;

        QTemporaryDir dir;
        SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
        preferences.setString(QStringLiteral("user"), QStringLiteral(R"({"id":5,"username":"carol"})"));
        const std::chrono::milliseconds limit = abandoned ? KeychainStore::kDefaultLimit : std::chrono::milliseconds(500);
        AuthService session(AuthService::Origins{server.origin(), server.origin()}, preferences,
                            std::make_shared<KeychainStore>(service, limit));
        QCoro::Task<void> restoring = session.initialize();
        QTRY_COMPARE(odd.prompts, 1);
        if (abandoned)
            session.abandonRestore();
        QTRY_VERIFY(!session.restoring());
        QVERIFY(!session.isLoggedIn());

        const QString token = signIn(session);
        // The sign-in may save the session more than once; the last save holds the token.
        QTRY_VERIFY(!odd.received.isEmpty() && odd.received.last().contains(token.toUtf8()));
        // Given up by the user, the store was not found wanting.
        if (abandoned)
            QVERIFY(!ConsoleCapture::contains(QStringLiteral("无法访问系统凭据存储")));
        else
            QVERIFY(ConsoleCapture::contains(QStringLiteral("系统凭据存储的操作超时，已放弃")));
        QTRY_VERIFY(restoring.isReady());
    }

    // A start without a stored session never loads the keyring module (qtkeychain, libsecret,
    // GIO); the store's first operation does. Run first in its process.
    void loadsTheKeyringAtItsFirstUse()
    {
        QVERIFY(!mapped("mirelune_keyring"));
        QTemporaryDir dir;
        SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
        const auto session = sessionOver(preferences);
        await(session->initialize());
        QVERIFY(!session->isLoggedIn());
        QVERIFY(!mapped("mirelune_keyring"));
        QVERIFY(!mapped("libqt6keychain"));

        KeychainStore store(service);
        await(store.read(QStringLiteral("token")));
        QVERIFY(mapped("mirelune_keyring"));
        QVERIFY(mapped("libqt6keychain"));
    }

    void withoutCredentialStoreTheTokenNeverReachesDisk()
    {
        // Run with a session bus address that leads nowhere.
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        QTemporaryDir dir(home + QStringLiteral("/mirelune-keyring-test-XXXXXX"));
        SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
        const auto session = sessionOver(preferences);
        const QString token = signIn(*session);
        QVERIFY(session->isLoggedIn()); // usable for this run
        // The store is written after the sign-in has finished.
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("无法访问系统凭据存储，登录令牌只保留在本次运行的内存中")));

        const QByteArray secret = token.toLatin1();
        QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.size() < 50 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.readAll().contains(secret), qPrintable(f.fileName()));
        }

        const auto restored = sessionOver(preferences);
        await(restored->initialize());
        QVERIFY(!restored->isLoggedIn()); // nothing survives the run
    }
};

QTEST_GUILESS_MAIN(KeyringTest)
#include "tst_keyring.moc"
