// The calendar against the real reference server and its demo data: the dots of the current
// month, a dotted day's events, a lunar yearly event on its solar day, and the daily switch.
#include "api_service.h"
#include "calendar_screen.h"
#include "clock.h"
#include "console_capture.h"
#include "event_card.h"
#include "lunar_calendar.h"
#include "reference_server.h"
#include "test_session.h"

#include <QTest>

namespace {

// The demo account's credentials. init logs in with them before every test, so each test reads the
// demo data as that user.
const QString kDemoPhone = QStringLiteral("13800138000");
const QString kDemoPassword = QStringLiteral("demo1234");
// Upper bound in milliseconds for every QTRY wait, because the screen fills in from the server
// asynchronously.
constexpr int kTimeout = 15000;

// Titles in the order the screen's event list holds them, read from each item's EventCardData, so
// they can be compared in order with a server list.
QStringList titles(const CalendarScreenState &state)
{
    QStringList result;
    for (const QVariant &item : state.events()->items())
        result.append(item.value<EventCardData>().title);
    return result;
}

// The same titles taken from a server Event list, keeping order, so QCOMPARE checks both content
// and sequence.
QStringList titles(const QList<Event> &events)
{
    QStringList result;
    for (const Event &event : events)
        result.append(event.title);
    return result;
}

} // namespace

// One reference server serves the whole test case; each test function gets a new session that is
// logged in afresh.
class EndToEndCalendarTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    // Built in init and dropped in cleanup, so no login or stored state passes from one test
    // function to the next.
    std::unique_ptr<TestSession> session;

    // The month's marks as the server lists them, for the month on show.
    QList<int> serverDays(QDate month, bool daily)
    {
        // await blocks until the request finishes. daily chooses whether days with only daily
        // events count as marked.
        return await(ApiService::fetchCalendarDays(month.year(), month.month(), daily));
    }

    // For every day of the focused month, the screen's marker must agree with whether the server
    // lists that day. A failure names the day in ISO form.
    void verifyDotsMatch(const CalendarScreenState &state, bool daily)
    {
        // Built from the focused day rather than today, so it checks whichever month is on show.
        const QDate first(state.focusedDay().year(), state.focusedDay().month(), 1);
        const QList<int> days = serverDays(first, daily);
        for (int d = 1; d <= first.daysInMonth(); ++d) {
            const QDate day(first.year(), first.month(), d);
            QVERIFY2(state.calendar()->hasMarker(day) == days.contains(d), qPrintable(day.toString(Qt::ISODate)));
        }
    }

    // Opens the screen and waits until the current month's markers have arrived and the list mode
    // is the empty string, so callers start from a settled screen.
    std::unique_ptr<CalendarScreenState> opened()
    {
        auto state = std::make_unique<CalendarScreenState>();
        state->start();
        // On failure the QTRY macros expand to a bare return, which cannot compile in a function
        // returning a pointer, so each wait runs in a lambda that is called at once.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(state->calendar()->hasMarkersFor(MonthCalendarModel::monthKey(Clock::today())), kTimeout); }();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(state->listMode(), QString(), kTimeout); }();
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        // Every test depends on the server, so a failed start stops the run here.
        QVERIFY(server->started());
    }

    void init()
    {
        session = std::make_unique<TestSession>(AuthService::Origins{server->backend(), server->content()},
                                                std::make_shared<MemorySecureStore>());
        await(Services::auth().login(kDemoPhone, kDemoPassword));
        // Fails the test before any screen opens if the demo login was refused.
        QVERIFY(Services::auth().isLoggedIn());
    }

    void cleanup() { session.reset(); }

    void cleanupTestCase() { server.reset(); }

    // The dots of the current month are the server's day list; a dotted day lists the server's events.
    void dotsAndADottedDay()
    {
        auto state = opened();
        // Guards the premise: with an empty day list, verifyDotsMatch would pass with no dots, and
        // constLast below would have nothing to read.
        QVERIFY(!serverDays(Clock::today(), true).isEmpty());
        verifyDotsMatch(*state, true);

        const QList<int> days = serverDays(Clock::today(), true);
        // Uses the day the server lists last, which is therefore a dotted day of this month.
        const QDate dotted(Clock::today().year(), Clock::today().month(), days.constLast());
        // tapDay takes a Julian day number, so the date is converted first.
        state->calendar()->tapDay(int(dotted.toJulianDay()));
        QTRY_COMPARE_WITH_TIMEOUT(state->listMode(), QString(), kTimeout);
        // Daily events are included, matching the day list used for the dots.
        const QList<Event> expected = await(ApiService::fetchCalendarEvents(dotted.year(), dotted.month(), dotted.day(), true));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(titles(*state), titles(expected));
        // Month and day appear without padding. For 8 March the heading reads 3月8日的事件.
        QCOMPARE(state->heading(), QStringLiteral("%1月%2日的事件").arg(dotted.month()).arg(dotted.day()));
    }

    // The demo's lunar yearly birthday shows on the solar day its lunar date falls on this year.
    void lunarYearlyEventOnItsSolarDay()
    {
        // Searches the first page of active events by title. Exactly one match is required, so the
        // test works on a single event.
        const EventListPage found = await(ApiService::getActiveEventsWithPagination(0, QStringLiteral("妈妈生日")));
        QCOMPARE(found.events.size(), 1);
        const Event birthday = found.events.constFirst();
        // A lunar month and day with no lunar year means the event repeats every year.
        QVERIFY(birthday.lunarMonth && birthday.lunarDay && !birthday.lunarYear);
        const QDate today = Clock::today();
        QDate solar;
        // Dates late in the previous lunar year fall early in this solar year. Both lunar years
        // are therefore converted, and the date that lands in today's solar month is kept.
        for (int lunarYear = today.year() - 1; lunarYear <= today.year(); ++lunarYear) {
            // An empty optional from convert is skipped.
            const auto day = LunarCalendar::convert(lunarYear, int(*birthday.lunarMonth), int(*birthday.lunarDay));
            if (day && day->year() == today.year() && day->month() == today.month())
                solar = *day;
        }
        // The test relies on the demo data placing this birthday in the month that contains today.
        QVERIFY2(solar.isValid(), "the demo places this birthday in the current month");

        auto state = opened();
        QVERIFY(state->calendar()->hasMarker(solar));
        state->calendar()->tapDay(int(solar.toJulianDay()));
        // Tapping loads the day's events asynchronously, so the check waits.
        QTRY_VERIFY_WITH_TIMEOUT(titles(*state).contains(QStringLiteral("妈妈生日")), kTimeout);
        // Not on the neighbouring days.
        for (int offset : {-1, 1}) {
            const QDate other = solar.addDays(offset);
            state->calendar()->tapDay(int(other.toJulianDay()));
            // Waiting for that day's list to load keeps the absence check below from reading the
            // previous day's list.
            QTRY_VERIFY_WITH_TIMEOUT(state->hasEventsFor(other), kTimeout);
            QVERIFY(!titles(*state).contains(QStringLiteral("妈妈生日")));
        }
    }

    // The switch hides the daily events from the day list and the dots, and brings them back.
    void dailySwitch()
    {
        auto state = opened();
        // Before the switch is used, today's list holds the daily demo event.
        QVERIFY(titles(*state).contains(QStringLiteral("倒垃圾")));
        state->setShowDailyData(false);
        // The switch reloads both the day's events and the month's markers. Waiting for both keeps
        // the checks below from reading data loaded under the old setting.
        QTRY_VERIFY_WITH_TIMEOUT(state->hasEventsFor(Clock::today()), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(state->calendar()->hasMarkersFor(MonthCalendarModel::monthKey(Clock::today())), kTimeout);
        QVERIFY(!titles(*state).contains(QStringLiteral("倒垃圾")));
        verifyDotsMatch(*state, false);
        // Fewer dotted days without daily events proves the server's answer changes with the flag,
        // not only the screen.
        QVERIFY(serverDays(Clock::today(), false).size() < serverDays(Clock::today(), true).size());

        state->setShowDailyData(true);
        QTRY_VERIFY_WITH_TIMEOUT(titles(*state).contains(QStringLiteral("倒垃圾")), kTimeout);
    }
};

QTEST_GUILESS_MAIN(EndToEndCalendarTest)
#include "tst_e2e_calendar.moc"
