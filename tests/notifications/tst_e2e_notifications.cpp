// Desktop notifications against the real reference server: signed in as the demo account on a
// pinned day, events created through the client are read back by the scheduler, whose reminders
// go out to the test's notification service at their moments, one opening its event when
// activated; a reminder whose time had passed at sign-in stays unsent.
#include "api_service.h"
#include "console_capture.h"
#include "demo_session.h"
#include "notification_scheduler.h"
#include "pinned_clock.h"
#include "recording_notifications.h"
#include "reference_server.h"
#include "test_session.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

QDateTime at(int h, int min, int s = 0)
{
    return QDateTime(QDate(2025, 10, 4), QTime(h, min, s));
}

// Mid-autumn (lunar 8-15) falls on 6 October 2025, so a reminder two days ahead is due on the 4th.
// None of the demo account's reminders falls between 03:00 and 03:30 on any day.
const QDateTime kSignIn = at(3, 0);

QList<Json> createdEvents()
{
    return {
        // 02:40 on the 4th had passed at sign-in; 03:17 is still to come.
        Json{{"title", "中秋赏月"}, {"category", 1}, {"lunarMonth", 8}, {"lunarDay", 15}, {"repeatType", "YEARLY"},
             {"reminderConfigs", Json::array({reminder(2, "02:40"), reminder(2, "03:17")})}},
        // Every day: the list leaves such events out, the reminders may not.
        Json{{"title", "晨练"}, {"category", 5}, {"solarYear", 2025}, {"solarMonth", 9}, {"solarDay", 1},
             {"repeatType", "DAILY"}, {"reminderConfigs", Json::array({reminder(0, "03:20")})}},
    };
}

} // namespace

class EndToEndNotificationsTest : public QObject
{
    Q_OBJECT

    RecordingNotifications notifications;
    std::unique_ptr<ReferenceServer> server;

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        QVERIFY2(notifications.registerOnBus(), "another notification service owns the name");
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        QVERIFY(server->started());
    }

    void cleanupTestCase() { server.reset(); }

    void createdEventsNotifyAtTheirReminders()
    {
        PinnedClock clock(kSignIn);
        auto session = demoSession(*server);
        QVERIFY(Services::auth().isLoggedIn());
        InstalledNavigator navigator;
        QSignalSpy pushed(&navigator.navigator, &Navigator::operationRequested);

        NotificationScheduler scheduler(*session->preferences);
        QSignalSpy reloaded(&scheduler, &NotificationScheduler::reloaded);
        QVERIFY(reloaded.wait(15000));
        QVERIFY(!scheduler.events().isEmpty()); // the demo account's events
        QVERIFY(scheduler.nextAt() && *scheduler.nextAt() > at(3, 30));

        // Created through the client: each change makes the scheduler read the events again.
        QList<Event> created;
        for (const Json &body : createdEvents()) {
            const qsizetype reads = reloaded.size();
            created << await(ApiService::createEventFull(body));
            QTRY_VERIFY_WITH_TIMEOUT(reloaded.size() > reads, 15000);
            const QList<Event> read = scheduler.events();
            QVERIFY(std::any_of(read.cbegin(), read.cend(), [&](const Event &e) { return e.id == created.last().id; }));
        }
        QCOMPARE(scheduler.nextAt(), std::optional<QDateTime>(at(3, 17)));

        // The clock moved on step by step, the scheduler checking as its timer would.
        const struct {
            QDateTime now;
            QStringList sent; // the summaries sent at this step
            std::optional<QDateTime> next;
        } steps[] = {
            {at(3, 16), {}, at(3, 17)}, // nothing yet, not even the reminder of 02:40
            {at(3, 17, 20), {QStringLiteral("2天后是「中秋赏月」")}, at(3, 20)},
            {at(3, 17, 40), {}, at(3, 20)}, // nothing twice
            {at(3, 20, 5), {QStringLiteral("今天是「晨练」")}, std::nullopt},
        };
        for (const auto &step : steps) {
            const qsizetype before = notifications.calls.size();
            clock.moveTo(step.now);
            scheduler.check();
            RecordingNotifications::roundTrip();
            QCOMPARE(notifications.summaries().mid(before), step.sent);
            if (step.next)
                QCOMPARE(scheduler.nextAt(), step.next);
        }
        QVERIFY(scheduler.nextAt() && *scheduler.nextAt() > at(3, 20, 5));

        const RecordingNotifications::Call call = notifications.calls.first();
        QCOMPARE(call.app, QStringLiteral("Mirelune"));
        QCOMPARE(call.icon, QStringLiteral("io.github.mirelune.Mirelune"));
        QCOMPARE(call.body, created.first().dateText());
        QCOMPARE(call.actions.value(0), QStringLiteral("default"));

        // Activated: the window shows that event's detail.
        QTRY_VERIFY(RecordingNotifications::answered(&scheduler));
        notifications.activate(call.id, QStringLiteral("default"));
        QTRY_COMPARE(navigator.navigator.current(), QStringLiteral("EventDetailScreen"));
        QCOMPARE(pushed.size(), 1);
        const Event shown = pushed.first().at(2).toMap().value(QStringLiteral("event")).value<Event>();
        QCOMPARE(shown.id, created.first().id);
        QCOMPARE(shown.title, QStringLiteral("中秋赏月"));

        QVERIFY(!ConsoleCapture::contains(DemoAccount::password));
    }
};

QTEST_MAIN(EndToEndNotificationsTest)
#include "tst_e2e_notifications.moc"
