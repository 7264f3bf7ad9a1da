#pragma once
// Session fixtures shared by the client tests: the services a test needs, built for it over
// temporary storage and installed for its lifetime; tokens in JWT form; and the secrets tests
// use (the console scan looks for them).
#include "auth_service.h"
#include "memory_secure_store.h"
#include "failure.h"
#include "http_client.h"
#include "messages.h"
#include "navigator.h"
#include "preferences.h"
#include "scripted_server.h"
#include "services.h"

#include <QEventLoop>
#include <exception>

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace TestSecrets {
inline const QString password = QStringLiteral("Secr3tPassw0rd");
inline const QString newPassword = QStringLiteral("N3wSecr3tPass");
inline const QString code = QStringLiteral("739164");
// Every token a test makes starts with this header, so the scan can find any of them.
inline const QString tokenHeader = QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9");
} // namespace TestSecrets

// A JWT whose payload is the given JSON text (signature not checked by the client).
QString makeJwt(const QByteArray &payloadJson);

// Signs in through the peer as user 7 ("alice") with the given token and lifetime; the peer's
// script is cleared afterwards. Yields the token.
QString signInThrough(ScriptedServer &server, qint64 lifetime = 3600,
                      const QString &token = makeJwt(R"({"userId":7,"sub":"7"})"));
// Scripts "/api/auth/refresh" to hand out a new token.
void scriptRefresh(ScriptedServer &server, const QString &token = makeJwt(R"({"userId":7,"n":2})"),
                   qint64 lifetime = 3600);

// The requests the peer has received (the probe aside) once a probe request, made now through the
// client's HTTP layer, has been answered: whatever an action sent before this call has arrived by
// then. For the "nothing was sent" checks, which would pass too early otherwise.
int requestsAfterAProbe(ScriptedServer &server);

// Waits that take milliseconds instead of seconds; the account limit stays real.
AuthService::Timings quickTimings();

// A transport (network manager and limits) installed as the services' transport for the scope;
// the one before comes back after. A test whose requests go out without a TestSession keeps one
// for its whole run.
struct InstalledTransport {
    HttpTransport transport;

    explicit InstalledTransport(const TransportLimits &limits = {});
    ~InstalledTransport();

private:
    HttpTransport *m_previous;
};

// A fresh session (AuthService over temporary storage), installed as the process's session until
// the end of the scope. The navigator, message bar and transport installed before stay; with no
// message bar or transport installed, its own serve.
struct TestSession {
    QTemporaryDir dir;
    std::unique_ptr<SharedPreferencesPlugin> preferences;
    std::shared_ptr<MemorySecureStore> secureStore;
    std::unique_ptr<HttpTransport> transport; // outlives the session's requests
    std::unique_ptr<AuthService> auth;
    Messages messages;

    explicit TestSession(const ScriptedServer &server, bool credentialStore = true,
                         AuthService::Timings timings = quickTimings());
    TestSession(AuthService::Origins origins, std::shared_ptr<SecureStore> store, AuthService::Timings timings = quickTimings());
    ~TestSession();
    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }

private:
    Services::Set m_previous;
};

// A navigator installed as the services' navigator for the scope; the one before comes back
// after. Bare: the root view (or the test) drives it.
struct InstalledNavigator {
    Navigator navigator;

    InstalledNavigator();
    ~InstalledNavigator();
    Navigator *operator->() { return &navigator; }

private:
    Navigator *m_previous;
};

// An installed navigator started at "/login" (home with login on top), with further screens
// pushed on top. Standing in for the root, it shows the login screen when the session ends.
struct TestNavigator : InstalledNavigator {
    explicit TestNavigator(const QStringList &screens = {});
};

namespace detail {
template<typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done,
                        QEventLoop *loop)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace detail

// Runs a task to completion inside a nested event loop; its failure is raised here.
template<typename T>
T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    detail::drive(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<void> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    detail::driveVoid(std::move(task), &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// The printable form of the failure a task raises; empty when it succeeds.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const Failure &f) {
        return f.printable();
    }
    return {};
}
