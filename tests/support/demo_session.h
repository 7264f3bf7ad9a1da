#pragma once
// The demo account the reference server seeds (--seed-demo), and a session signed in to it: what
// the end-to-end tests stand on.
#include "failure.h"
#include "json.h"
#include "memory_secure_store.h"
#include "reference_server.h"
#include "test_session.h"

#include <QTest>

#include <memory>

namespace DemoAccount {
inline const QString phone = QStringLiteral("13800138000");
inline const QString password = QStringLiteral("demo1234");
} // namespace DemoAccount

// A session over the server's two origins, the token kept in memory, signed in as the demo
// account (a failed sign-in is raised here).
inline std::unique_ptr<TestSession> demoSession(const ReferenceServer &server)
{
    auto session = std::make_unique<TestSession>(AuthService::Origins{server.backend(), server.content()},
                                                 std::make_shared<MemorySecureStore>());
    await(Services::auth().login(DemoAccount::phone, DemoAccount::password));
    return session;
}

// Registers a fresh account with its own number through the installed session, the code read from
// the server's console (a code that never comes, or a refused registration, is raised here).
inline void registerAccount(const ReferenceServer &server, const QString &phone, const QString &username)
{
    await(Services::auth().sendSmsCode(phone));
    if (!QTest::qWaitFor([&] { return !server.smsCode(phone).isEmpty(); }, 10000))
        throw Failure(QStringLiteral("no code sent to ") + phone, Failure::Kind::Timeout);
    await(Services::auth().registerUser(username, TestSecrets::password, phone, server.smsCode(phone)));
}

// A reminder's JSON as the client sends it: `days` before the date at `time` ("HH:mm"), by SMS too.
inline Json reminder(int days, const char *time)
{
    return Json{{"reminderDays", days}, {"reminderTime", time}, {"sendSms", 1}};
}
