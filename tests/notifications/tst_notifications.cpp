// Desktop notifications: when reminders fall due (a table over the shared rules), and the
// scheduler against a notification service of the test's own on the session bus, which records
// the Notify calls and activates a notification as a desktop would.
#include "api_service.h"
#include "console_capture.h"
#include "notification_scheduler.h"
#include "pinned_clock.h"
#include "profile_screen.h"
#include "recording_notifications.h"
#include "screen_test_support.h"
#include "services.h"
#include "test_session.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

namespace {

// 8 March 1960, every year; reminders on the day at 09:00 and three days before at 20:00.
const QByteArray kMother = R"({"id":11,"title":"妈妈生日","solarYear":1960,"solarMonth":3,"solarDay":8,"repeatType":"YEARLY",
    "status":"ACTIVE","reminderConfigs":[{"reminderDays":0,"reminderTime":"09:00","reminderOrder":1},
                                         {"reminderDays":3,"reminderTime":"20:00","reminderOrder":2}]})";

// Builds an Event from raw JSON text, so each table row can carry its event as a byte-array
// column.
Event eventOf(const QByteArray &json)
{
    return Event::fromJson(Json::parse(json.toStdString()));
}

// Builds a local date-time; the seconds default to zero, so most rows give only hours and minutes.
QDateTime at(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

// The recording service and the scripted server live for the whole run and are only reset between
// tests; the clock, session, navigator and scheduler are rebuilt by init() and dropped by
// cleanup().
class NotificationsTest : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> pin;
    // Reset in init() and scripted there with sign-in, the current user, an active-event page
    // holding only kMother, and logout.
    ScriptedServer server;
    RecordingNotifications notifications;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<InstalledNavigator> navigator;
    // Built from the session's preferences, so cleanup() drops it before the session.
    std::unique_ptr<NotificationScheduler> scheduler;

    // The spy is attached only after construction, so the first read must finish later in the
    // event loop for the wait to see it; when signed out, no read is awaited and nextAt() may stay
    // empty.
    void startScheduler()
    {
        scheduler = std::make_unique<NotificationScheduler>(*session->preferences);
        QSignalSpy reloaded(scheduler.get(), &NotificationScheduler::reloaded);
        if (Services::auth().isLoggedIn())
            QVERIFY(reloaded.wait(5000));
    }

private Q_SLOTS:
    // Console capture goes in before anything logs, so whenSent can check the console for the
    // token header. Without a session bus the recording service cannot register, so the tests are
    // skipped.
    void initTestCase()
    {
        ConsoleCapture::install();
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        QVERIFY2(notifications.registerOnBus(), "another notification service owns the name");
    }

    // Order matters: the clock is pinned before the scheduler can read it, and the server is reset
    // before a new session is built on it and sign-in is scripted through it.
    void init()
    {
        // One hour before the on-the-day reminder, so the first due time every test expects is
        // 09:00 the same day.
        pin.emplace(at(2025, 3, 8, 8, 0));
        server.reset();
        notifications.calls.clear();
        session = std::make_unique<TestSession>(server);
        navigator = std::make_unique<InstalledNavigator>();
        signInThrough(server, 24 * 3600);
        ScreenScripts::answer(server, "GET", "/api/auth/me", 200, ScreenScripts::userJson());
        // With hasNext false and one entry, the scheduler's only event is kMother.
        ScreenScripts::answer(server, "GET", "/api/event/getActive/page", 200,
                              R"({"content":[)" + kMother + R"(],"hasNext":false,"totalElements":1})");
        ScreenScripts::answer(server, "POST", "/api/auth/logout", 200, "{}");
    }

    // Teardown runs in reverse order of init(): the scheduler first, then the navigator, the
    // session and the pinned clock.
    void cleanup()
    {
        scheduler.reset();
        navigator.reset();
        session.reset();
        pin.reset();
    }

    // A due time equal to `after` is not returned. In the third row, `after` is 09:00 on the day
    // itself, so that day's 09:00 reminder is skipped and the next is the following year's
    // three-days-before reminder at 20:00. An invalid `due` with an empty summary means nextDue
    // must give nothing.
    void dueTimes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("summary");
        QTest::newRow("on the day, later today") << kMother << at(2025, 3, 8, 8, 0) << at(2025, 3, 8, 9, 0) << "今天是「妈妈生日」";
        // Starting a week early, the three-days-before reminder at 20:00 comes before the
        // on-the-day one, and its summary counts the days left.
        QTest::newRow("days before") << kMother << at(2025, 3, 1, 0, 0) << at(2025, 3, 5, 20, 0) << "3天后是「妈妈生日」";
        QTest::newRow("both passed: next year's first") << kMother << at(2025, 3, 8, 9, 0) << at(2026, 3, 5, 20, 0)
                                                        << "3天后是「妈妈生日」";
        // Mid-autumn 2025 (lunar 8-15) is 6 October.
        QTest::newRow("lunar, a day before")
            << QByteArray(R"({"id":2,"title":"中秋","lunarMonth":8,"lunarDay":15,"repeatType":"YEARLY",
                 "reminderConfigs":[{"reminderDays":1,"reminderTime":"09:30"}]})")
            << at(2025, 6, 15, 10, 0) << at(2025, 10, 5, 9, 30) << "1天后是「中秋」";
        // The same event with only its status changed, so this row shows that the status alone
        // suppresses every reminder.
        QByteArray completed = kMother;
        completed.replace(R"("status":"ACTIVE")", R"("status":"COMPLETED")");
        QTest::newRow("completed: none") << completed << at(2025, 3, 1, 0, 0) << QDateTime() << "";
        QTest::newRow("without reminders: none")
            << QByteArray(R"({"id":3,"title":"x","solarMonth":3,"solarDay":8,"repeatType":"YEARLY","reminderConfigs":[]})")
            << at(2025, 3, 1, 0, 0) << QDateTime() << "";
        // A one-off event whose only date lies in an earlier year never falls due again.
        QTest::newRow("one-off in the past: none")
            << QByteArray(R"({"id":4,"title":"x","solarYear":2024,"solarMonth":3,"solarDay":8,"repeatType":"NONE",
                 "reminderConfigs":[{"reminderDays":0,"reminderTime":"09:00"}]})")
            << at(2025, 3, 1, 0, 0) << QDateTime() << "";
    }

    // The summary is checked only when a due time exists, since summaryOf needs a result.
    void dueTimes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QDateTime, after);
        QFETCH(QDateTime, due);
        QFETCH(QString, summary);
        const auto next = NotificationTimes::nextDue({eventOf(json)}, after);
        QCOMPARE(next.has_value(), due.isValid());
        if (!next)
            return;
        QCOMPARE(next->at, due);
        QCOMPARE(NotificationTimes::summaryOf(*next), summary);
    }

    // Signed in at 08:00 on the day; the scheduler may be restarted, switched off or signed out of
    // before the clock reaches `checkAt`.
    void whenSent_data()
    {
        QTest::addColumn<QDateTime>("restartAt");
        QTest::addColumn<bool>("switchOff");
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QDateTime>("checkAt");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("due") << QDateTime() << false << false << at(2025, 3, 8, 9, 0, 30)
                             << QStringList{QStringLiteral("今天是「妈妈生日」")};
        QTest::newRow("not yet due") << QDateTime() << false << false << at(2025, 3, 8, 8, 59) << QStringList();
        QTest::newRow("time passed before a restart") << at(2025, 3, 8, 9, 5) << false << false << at(2025, 3, 8, 9, 6)
                                                      << QStringList();
        QTest::newRow("restarted before the time") << at(2025, 3, 8, 8, 30) << false << false << at(2025, 3, 8, 9, 0, 1)
                                                   << QStringList{QStringLiteral("今天是「妈妈生日」")};
        QTest::newRow("switch off") << QDateTime() << true << false << at(2025, 3, 8, 9, 0, 30) << QStringList();
        QTest::newRow("signed out") << QDateTime() << false << true << at(2025, 3, 8, 9, 0, 30) << QStringList();
    }

    // The scheduler is first required to plan 09:00. Then it may be restarted, switched off or
    // signed out of; the last two must clear nextAt(). Finally one check runs at checkAt, and the
    // sends are compared with both the recorded Notify calls and the `sent` signal.
    void whenSent()
    {
        QFETCH(QDateTime, restartAt);
        QFETCH(bool, switchOff);
        QFETCH(bool, signOut);
        QFETCH(QDateTime, checkAt);
        QFETCH(QStringList, sent);
        startScheduler();
        QCOMPARE(scheduler->nextAt(), std::optional<QDateTime>(at(2025, 3, 8, 9, 0)));
        if (restartAt.isValid()) {
            // The old scheduler goes before the clock moves, so only the new one, started at
            // restartAt, sees the later time. Started at 09:05, it treats the 09:00 reminder as
            // passed and never sends it.
            scheduler.reset();
            pin->moveTo(restartAt);
            startScheduler();
        }
        if (switchOff)
            scheduler->setEnabled(false);
        // Uses the logout answer scripted in init().
        if (signOut)
            await(Services::auth().logout());
        if (switchOff || signOut)
            QVERIFY(!scheduler->nextAt());
        // Attached after any restart, so it counts only sends from the checks below.
        QSignalSpy spy(scheduler.get(), &NotificationScheduler::sent);
        pin->moveTo(checkAt);
        scheduler->check();
        RecordingNotifications::roundTrip();
        QCOMPARE(notifications.summaries(), sent);
        QCOMPARE(spy.size(), sent.size());
        // Checked again a moment later: nothing goes out twice.
        pin->moveTo(checkAt.addSecs(1));
        scheduler->check();
        RecordingNotifications::roundTrip();
        // A second check one second later adds no Notify call.
        QCOMPARE(notifications.calls.size(), sent.size());
        if (sent.isEmpty())
            return;
        const auto &call = notifications.calls.first();
        QCOMPARE(call.app, QStringLiteral("Mirelune"));
        QCOMPARE(call.icon, QStringLiteral("io.github.mirelune.Mirelune"));
        QCOMPARE(call.actions.value(0), QStringLiteral("default"));
        // The signed-in token header must not have reached the console while sending.
        QVERIFY(!ConsoleCapture::contains(TestSecrets::tokenHeader));
    }

    // The reminder goes out at 09:00:10. Activation waits until the scheduler is answered, so the
    // recorded id belongs to its notification.
    void activatingOpensTheDetail()
    {
        startScheduler();
        pin->moveTo(at(2025, 3, 8, 9, 0, 10));
        scheduler->check();
        QTRY_COMPARE(notifications.calls.size(), 1);
        QTRY_VERIFY(RecordingNotifications::answered(scheduler.get()));
        // An id of another program's notification, and another action, change nothing.
        notifications.activate(notifications.lastId + 100, QStringLiteral("default"));
        notifications.activate(notifications.lastId, QStringLiteral("other"));
        RecordingNotifications::roundTrip();
        // Lets any navigation queued by the ignored activations run before asserting that no
        // screen was opened.
        QCoreApplication::processEvents();
        QCOMPARE(navigator->navigator.current(), QString());
        notifications.activate(notifications.lastId, QStringLiteral("default"));
        QTRY_COMPARE(navigator->navigator.current(), QStringLiteral("EventDetailScreen"));
    }

    // "桌面通知" in the profile menu: on by default, kept in the preference store.
    void switchInTheProfileMenu()
    {
        // Each toggle of the menu entry writes the preference, and the scheduler, built from the
        // same preferences, follows it: off clears nextAt(), on brings back 09:00.
        startScheduler();
        ProfileScreenState state;
        QVERIFY(state.desktopNotifications());
        QCOMPARE(state.menuItems().at(ProfileScreenState::DesktopNotifications).value<ProfileMenuItem>().title,
                 QStringLiteral("桌面通知"));
        state.activate(ProfileScreenState::DesktopNotifications);
        QVERIFY(!state.desktopNotifications());
        QCOMPARE(session->preferences->getString(QStringLiteral("desktopNotifications")), QStringLiteral("false"));
        QVERIFY(!scheduler->nextAt());
        state.activate(ProfileScreenState::DesktopNotifications);
        QVERIFY(state.desktopNotifications());
        QCOMPARE(scheduler->nextAt(), std::optional<QDateTime>(at(2025, 3, 8, 9, 0)));
    }

    // A change made through the client is read again and rescheduled.
    void aChangeReadsTheEventsAgain()
    {
        startScheduler();
        // Rescripted before the delete, so the read that the delete triggers finds no events.
        ScreenScripts::answer(server, "GET", "/api/event/getActive/page", 200,
                              R"({"content":[],"hasNext":false,"totalElements":0})");
        ScreenScripts::answer(server, "DELETE", "/api/event/delete/11", 200, "");
        QSignalSpy reloaded(scheduler.get(), &NotificationScheduler::reloaded);
        await(ApiService::deleteEvent(11));
        QVERIFY(reloaded.wait(5000));
        QVERIFY(!scheduler->nextAt());
    }
};

QTEST_MAIN(NotificationsTest)
#include "tst_notifications.moc"
