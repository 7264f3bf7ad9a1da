/*
 * Provides the fixtures tests use to get a signed-in client: JWT-shaped tokens, shortened auth
 * timings, and scope guards. Each guard swaps entries of the process-wide Services set and puts
 * back what was there when it is destroyed. TestSession builds preferences and an AuthService over
 * a temporary directory and installs them, adding its own message bar and transport only where
 * none is installed. InstalledTransport and InstalledNavigator each swap a single entry.
 * signInThrough and scriptRefresh script a ScriptedServer and drive the installed AuthService, so
 * a TestSession must already be installed when they run.
 */
#include "test_session.h"

#include "auth_service.h"
#include "http_client.h"

#include <QCoreApplication>
#include <optional>

QString makeJwt(const QByteArray &payloadJson)
{
    // Base64url without padding, as JWT segments are written, so the segment holds no '+', '/' or
    // '='; for example, a 2-byte payload gives 3 characters, not 4.
    const QByteArray payload = payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Three dot-separated segments: the shared header, so a console scan can spot every test
    // token, then the payload, then a fixed signature segment.
    return TestSecrets::tokenHeader + QLatin1Char('.') + QString::fromLatin1(payload) + QStringLiteral(".c2lnbmF0dXJl");
}

AuthService::Timings quickTimings()
{
    AuthService::Timings timings;
    // Only these two waits are shortened, to 5 ms and 20 ms; every other Timings field keeps its
    // default-constructed value.
    timings.refreshPoll = std::chrono::milliseconds(5);
    timings.retryPause = std::chrono::milliseconds(20);
    return timings;
}

// Both origins point at the one scripted server, and the in-memory store gets credentialStore as
// its constructor argument.
TestSession::TestSession(const ScriptedServer &server, bool credentialStore, AuthService::Timings timings)
    : TestSession({server.origin(), server.origin()}, std::make_shared<MemorySecureStore>(credentialStore), timings)
{
}

// secureStore is non-null only when the store really is a MemorySecureStore; for any other
// SecureStore the cast yields null, while AuthService still receives the store.
TestSession::TestSession(AuthService::Origins origins, std::shared_ptr<SecureStore> store, AuthService::Timings timings)
    : secureStore(std::dynamic_pointer_cast<MemorySecureStore>(store))
{
    // dir is declared before preferences, so the directory already exists here, and each session
    // starts with an empty settings file of its own.
    preferences = std::make_unique<SharedPreferencesPlugin>(settingsFile());
    // AuthService gets preferences by reference; auth is declared after preferences and transport,
    // so it is destroyed before both.
    auth = std::make_unique<AuthService>(std::move(origins), *preferences, std::move(store), timings);
    Services::Set set = Services::installed();
    // The whole set is captured before any change so the destructor can put it back.
    m_previous = set;
    set.auth = auth.get();
    // An already installed message bar is kept; the session's own fills only an empty slot.
    if (!set.messages)
        set.messages = &messages;
    // transport is created only for an empty slot, so it stays null whenever another transport is
    // installed.
    if (!set.transport) {
        transport = std::make_unique<HttpTransport>();
        set.transport = transport.get();
    }
    Services::install(set);
}

TestSession::~TestSession()
{
    Services::Set set = m_previous;
    // Everything comes back as before construction except the navigator: the one installed now
    // stays, so a navigator installed during the session is not undone here.
    set.navigator = Services::navigator();
    Services::install(set);
}

InstalledTransport::InstalledTransport(const TransportLimits &limits)
    : transport(limits)
    , m_previous(Services::installed().transport)
{
    Services::Set set = Services::installed();
    set.transport = &transport;
    Services::install(set);
}

InstalledTransport::~InstalledTransport()
{
    Services::Set set = Services::installed();
    set.transport = m_previous;
    Services::install(set);
}

InstalledNavigator::InstalledNavigator()
    : m_previous(Services::navigator())
{
    Services::Set set = Services::installed();
    set.navigator = &navigator;
    Services::install(set);
}

InstalledNavigator::~InstalledNavigator()
{
    Services::Set set = Services::installed();
    set.navigator = m_previous;
    Services::install(set);
}

TestNavigator::TestNavigator(const QStringList &screens)
{
    // The connection's context is navigator, so it ends when navigator is destroyed; with no auth
    // installed yet, nothing navigates on logout.
    if (AuthService *auth = Services::installed().auth) {
        QObject::connect(auth, &AuthService::loggedOut, &navigator,
                         [this] { navigator.pushNamedAndRemoveUntil(QStringLiteral("/login")); });
    }
    // screens.mid(2) drops the first two entries, so a list of three pushes only its third, and a
    // list of two or fewer pushes nothing.
    navigator.start(QStringLiteral("/login"));
    // start("/login") gives Home + Login; the rest go on top.
    for (const QString &screen : screens.mid(2))
        navigator.pushScreen(screen);
}
QString signInThrough(ScriptedServer &server, qint64 lifetime, const QString &token)
{
    // The token goes into the JSON unescaped, so it must hold no quote or backslash; makeJwt
    // tokens contain neither.
    server.on("POST", "/api/auth/login", [token, lifetime](const RecordedRequest &) {
        return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1","expiresIn":%2})").arg(token).arg(lifetime).toUtf8());
    });
    server.on("GET", "/api/auth/me", [](const RecordedRequest &) {
        return ScriptedResponse::json(200, R"({"id":7,"username":"alice","email":"a@example.com","phone":"13800138000"})");
    });
    // Blocks in a nested event loop until login finishes, and a login failure is rethrown here;
    // both routes must be scripted before this call.
    await(Services::auth().login(QStringLiteral("alice"), TestSecrets::password));
    // Clears the scripted routes so the caller starts from an empty script.
    server.reset();
    return token;
}

void scriptRefresh(ScriptedServer &server, const QString &token, qint64 lifetime)
{
    server.on("POST", "/api/auth/refresh", [token, lifetime](const RecordedRequest &) {
        return ScriptedResponse::json(200, QStringLiteral(R"({"token":"%1","expiresIn":%2})").arg(token).arg(lifetime).toUtf8());
    });
}

int requestsAfterAProbe(ScriptedServer &server)
{
    // Without an installed transport nothing can have been sent; the probe still needs one.
    std::optional<InstalledTransport> transport;
    // A transport is installed only for the probe, and the optional removes it again on return.
    if (!Services::installed().transport)
        transport.emplace();
    const QByteArray probe = "/test-probe";
    server.on("GET", probe, [](const RecordedRequest &) { return ScriptedResponse::json(200, "{}"); });
    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(server.origin() + QString::fromLatin1(probe));
    await(HttpClient::send(std::move(request)));
    // Runs pending events once more before the recorded requests are read.
    QCoreApplication::processEvents();
    int count = 0;
    for (const RecordedRequest &r : server.requests())
        count += r.path != probe;
    return count;
}
