// The calendar tab's state object against the scripted peer: what it asks for, which day it
// selects, what the list area shows, and what happens to answers that come late.
#include "calendar_screen.h"
#include "pinned_clock.h"
#include "console_capture.h"
#include "event_card.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QPointer>
#include <QTest>
#include <QUrlQuery>

namespace {

// The peer's calendar: every day answers one event titled "M-D" (or, in the days list,
// the 8th and the 15th), unless a test scripts otherwise.
struct CalendarPeer {
    // Held by reference, so a peer must not outlive the test's ScriptedServer. Each test builds
    // its peer on the stack beside that server and hands it to open or signInOn.
    ScriptedServer &server;
    // Any value other than 200 makes the days handler answer with that status and a JSON message
    // body instead of marked days. It is read when each request arrives, so a test can change it
    // before retry, as failureShowsTheNotice does.
    int daysStatus = 200;
    // Same rule for the events handler, also read per request rather than when install runs.
    int eventsStatus = 200;
    // Days whose events answer only after this long ("M-D" → ms).
    QHash<QString, int> slowDays;

    explicit CalendarPeer(ScriptedServer &s)
        : server(s)
    {
    }

    // The handlers capture this, so the peer must stay alive for as long as the state can send
    // requests. signInOn calls this after signInThrough.
    void install()
    {
        // The days answer echoes the requested year and month and always marks the 8th and 15th.
        // For example, year=2026&month=4 gets back year 2026, month 4, days [8,15].
        server.on("GET", "/api/event/calendar/days", [this](const RecordedRequest &r) {
            // The recorded query is raw bytes; parsing it back into a QUrlQuery lets values be
            // read by key.
            const QUrlQuery q(QString::fromUtf8(r.query));
            if (daysStatus != 200)
                return ScriptedResponse::json(daysStatus, R"({"message":"日历坏了"})");
            return ScriptedResponse::json(200, QStringLiteral(R"({"year":%1,"month":%2,"days":[8,15]})")
                                                   .arg(q.queryItemValue(QStringLiteral("year")),
                                                        q.queryItemValue(QStringLiteral("month")))
                                                   .toUtf8());
        });
        // Each day gets one event with id 1 and category 2, titled month-day from the query. For
        // example, month=3&day=20 gives "3-20", which titles() and the navigation rows compare
        // against.
        server.on("GET", "/api/event/calendar/events", [this](const RecordedRequest &r) {
            const QUrlQuery q(QString::fromUtf8(r.query));
            if (eventsStatus != 200)
                return ScriptedResponse::json(eventsStatus, R"({"message":"日历坏了"})");
            const QString title = q.queryItemValue(QStringLiteral("month")) + QLatin1Char('-')
                + q.queryItemValue(QStringLiteral("day"));
            ScriptedResponse answer = ScriptedResponse::json(
                200, QStringLiteral(R"([{"id":1,"title":"%1","category":2}])").arg(title).toUtf8());
            // QHash::value gives 0 for a title not in slowDays, so unlisted days answer without
            // delay.
            answer.delayMs = slowDays.value(title);
            return answer;
        });
    }

    // Gathers the raw query of every request recorded for the path, in the order the server
    // recorded them. Tests compare these byte for byte, so parameter order and the showDailyData
    // spelling matter.
    QList<QByteArray> queries(const QByteArray &path) const
    {
        QList<QByteArray> result;
        for (const RecordedRequest &r : server.requestsTo(path))
            result.append(r.query);
        return result;
    }
    QList<QByteArray> dayQueries() const { return queries("/api/event/calendar/days"); }
    QList<QByteArray> eventQueries() const { return queries("/api/event/calendar/events"); }
};

// Reads the title of each card in the state's events model, in list order.
QStringList titles(const CalendarScreenState &state)
{
    QStringList result;
    for (const QVariant &item : state.events()->items())
        result.append(item.value<EventCardData>().title);
    return result;
}

// Julian day number as int, the unit the calendar model's todayJd, selectedJd and tapDay use.
int jd(QDate day)
{
    return int(day.toJulianDay());
}

} // namespace

// Each test gets a fresh TestSession over the shared ScriptedServer, pins the clock, and drives a
// CalendarScreenState directly without any QML.
class CalendarScreenTest : public QObject
{
    Q_OBJECT
    std::optional<PinnedClock> pin;

    // Shared by all tests and reset in init before each one.
    ScriptedServer server;
    std::unique_ptr<TestSession> session;

    // Signed in on a pinned today (the session's expiry follows the same clock), the peer ready.
    void signInOn(QDate today, CalendarPeer &peer)
    {
        // Pinned first, then sign-in, then the peer's handlers. The pin lasts until cleanup, so
        // the state's today is 10:00 on the given date; openingLoadsTheMonthAndToday checks
        // todayJd against it.
        pin.emplace(QDateTime(today, QTime(10, 0)));
        signInThrough(server);
        peer.install();
    }

    // The state opened on a pinned today, with both first loads answered.
    std::unique_ptr<CalendarScreenState> open(QDate today, CalendarPeer &peer)
    {
        signInOn(today, peer);
        // Built only after sign-in and the handlers exist. start() sends the first days and events
        // requests, one of each.
        auto state = std::make_unique<CalendarScreenState>();
        state->start();
        // Only waits when both loads can succeed. With a failing status, listMode ends at "error"
        // and this wait would time out, so the failure tests wait for "error" themselves.
        if (peer.daysStatus == 200 && peer.eventsStatus == 200)
            [&] { QTRY_COMPARE(state->listMode(), QString()); }();
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the run; init clears the capture so contains() sees only the current
        // test's lines.
        ConsoleCapture::install();
    }

    void init()
    {
        server.reset();
        session.reset(); // the old session hands the services back first
        session = std::make_unique<TestSession>(server);
        ConsoleCapture::clear();
    }

    // Drops the pinned clock so the next test pins its own date.
    void cleanup() { pin.reset(); }

    void openingLoadsTheMonthAndToday()
    {
        CalendarPeer peer(server);
        auto state = open(QDate(2026, 3, 8), peer);
        // Query order is year, month, then day for events, then showDailyData, which is true on
        // opening.
        QCOMPARE(peer.dayQueries(), QList<QByteArray>{"year=2026&month=3&showDailyData=true"});
        QCOMPARE(peer.eventQueries(), QList<QByteArray>{"year=2026&month=3&day=8&showDailyData=true"});
        QCOMPARE(state->yearText(), QStringLiteral("2026年"));
        QCOMPARE(state->monthText(), QStringLiteral("3月"));
        QCOMPARE(state->heading(), QStringLiteral("3月8日的事件"));
        // The peer answers one event per day, hence one in the count.
        QCOMPARE(state->countText(), QStringLiteral("1个事件"));
        QCOMPARE(titles(*state), QStringList{"3-8"});
        QVERIFY(state->calendar()->hasMarker(QDate(2026, 3, 15)));
        QVERIFY(!state->calendar()->hasMarker(QDate(2026, 3, 9)));
        // Both today and the selection start on the pinned date.
        QCOMPARE(state->calendar()->todayJd(), jd(QDate(2026, 3, 8)));
        QCOMPARE(state->calendar()->selectedJd(), jd(QDate(2026, 3, 8)));
    }

    // The switch reloads the marks and the selected day's events with its new value.
    void dailySwitchReloadsBoth()
    {
        CalendarPeer peer(server);
        auto state = open(QDate(2026, 3, 8), peer);
        // Each toggle asks again for the month's marks and the selected day's events with the new
        // value. Waiting for listMode to clear between toggles lets each answer land first, giving
        // three queries of each kind.
        state->setShowDailyData(false);
        QTRY_COMPARE(state->listMode(), QString());
        state->setShowDailyData(true);
        QTRY_COMPARE(state->listMode(), QString());
        QCOMPARE(peer.dayQueries(), (QList<QByteArray>{"year=2026&month=3&showDailyData=true",
                                                        "year=2026&month=3&showDailyData=false",
                                                        "year=2026&month=3&showDailyData=true"}));
        QCOMPARE(peer.eventQueries(), (QList<QByteArray>{"year=2026&month=3&day=8&showDailyData=true",
                                                          "year=2026&month=3&day=8&showDailyData=false",
                                                          "year=2026&month=3&day=8&showDailyData=true"}));
    }

    // The bar, the sheets and the keyboard: which page and day they lead to, and what they ask for.
    void navigation_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QDate>("focused");
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<QByteArray>("lastDays");   // empty: nothing asked after opening
        QTest::addColumn<QByteArray>("lastEvents"); // empty: nothing asked after opening

        // 31 January plus a month would be 31 February, which rolls 3 days past 28 February to 3
        // March, while the page shows February. Focused is the first of the month on show.
        QTest::newRow("31 January, next month: 3 March")
            << QDate(2026, 1, 31) << QStringList{"next"} << QDate(2026, 2, 1) << QDate(2026, 3, 3)
            << QByteArray("year=2026&month=2&showDailyData=true")
            << QByteArray("year=2026&month=3&day=3&showDailyData=true");
        // In 2028 February has 29 days, so the roll over is only 2 days, giving 2 March.
        QTest::newRow("31 January of a leap year, next month: 2 March")
            << QDate(2028, 1, 31) << QStringList{"next"} << QDate(2028, 2, 1) << QDate(2028, 3, 2)
            << QByteArray("year=2028&month=2&showDailyData=true")
            << QByteArray("year=2028&month=3&day=2&showDailyData=true");
        // Going back works the same way: 31 February again gives 3 March, with February's page on
        // show.
        QTest::newRow("31 March, previous month: 3 March")
            << QDate(2026, 3, 31) << QStringList{"previous"} << QDate(2026, 2, 1) << QDate(2026, 3, 3)
            << QByteArray("year=2026&month=2&showDailyData=true")
            << QByteArray("year=2026&month=3&day=3&showDailyData=true");
        QTest::newRow("December, next month: the next year")
            << QDate(2026, 12, 17) << QStringList{"next"} << QDate(2027, 1, 1) << QDate(2027, 1, 17)
            << QByteArray("year=2027&month=1&showDailyData=true")
            << QByteArray("year=2027&month=1&day=17&showDailyData=true");
        // The range ends at January 1900 and December 2100: a step past either end moves nothing
        // and sends no request, which the empty expected queries stand for.
        QTest::newRow("January 1900, previous month: nothing")
            << QDate(1900, 1, 15) << QStringList{"previous"} << QDate(1900, 1, 15) << QDate(1900, 1, 15)
            << QByteArray() << QByteArray();
        QTest::newRow("December 2100, next month: nothing")
            << QDate(2100, 12, 15) << QStringList{"next"} << QDate(2100, 12, 15) << QDate(2100, 12, 15)
            << QByteArray() << QByteArray();
        // April has no 31st, so the selection rolls to 1 May while the page shows April.
        QTest::newRow("month sheet: April, day 31 rolls over")
            << QDate(2026, 3, 31) << QStringList{"month:4"} << QDate(2026, 4, 1) << QDate(2026, 5, 1)
            << QByteArray("year=2026&month=4&showDailyData=true")
            << QByteArray("year=2026&month=5&day=1&showDailyData=true");
        // The swipe first puts January 2027 on show, so the sheet's March is March 2027, not March
        // of the selected day's year.
        QTest::newRow("month sheet after a swipe: the year on show")
            << QDate(2026, 12, 17) << QStringList{"swipe:1", "month:3"} << QDate(2027, 3, 1) << QDate(2027, 3, 17)
            << QByteArray("year=2027&month=3&showDailyData=true")
            << QByteArray("year=2027&month=3&day=17&showDailyData=true");
        QTest::newRow("year wheel: 2100 keeps the month")
            << QDate(2026, 3, 8) << QStringList{"year:2100"} << QDate(2100, 3, 1) << QDate(2100, 3, 8)
            << QByteArray("year=2100&month=3&showDailyData=true")
            << QByteArray("year=2100&month=3&day=8&showDailyData=true");
        // Out-of-range years are clamped to the 1900–2100 bounds: 2300 lands on 2100, and 1000
        // lands on 1900 in the next row.
        QTest::newRow("year wheel clamps above 2100")
            << QDate(2026, 3, 8) << QStringList{"year:2300"} << QDate(2100, 3, 1) << QDate(2100, 3, 8)
            << QByteArray("year=2100&month=3&showDailyData=true")
            << QByteArray("year=2100&month=3&day=8&showDailyData=true");
        QTest::newRow("year wheel clamps below 1900")
            << QDate(2026, 3, 8) << QStringList{"year:1000"} << QDate(1900, 3, 1) << QDate(1900, 3, 8)
            << QByteArray("year=1900&month=3&showDailyData=true")
            << QByteArray("year=1900&month=3&day=8&showDailyData=true");
        // 2027 has no 29 February, so the day rolls to 1 March while the page shows February 2027.
        QTest::newRow("year wheel: 29 February to a common year is 1 March")
            << QDate(2028, 2, 29) << QStringList{"year:2027"} << QDate(2027, 2, 1) << QDate(2027, 3, 1)
            << QByteArray("year=2027&month=2&showDailyData=true")
            << QByteArray("year=2027&month=3&day=1&showDailyData=true");
        // After moving away, today brings both the page and the selection back to the pinned date
        // and asks again for both.
        QTest::newRow("today after moving away")
            << QDate(2026, 3, 8) << QStringList{"next", "year:2030", "today"} << QDate(2026, 3, 8) << QDate(2026, 3, 8)
            << QByteArray("year=2026&month=3&showDailyData=true")
            << QByteArray("year=2026&month=3&day=8&showDailyData=true");
        // A swipe asks only for the new month's marks; the selection and its events stay.
        QTest::newRow("swipe: marks of the new month, selection kept")
            << QDate(2026, 3, 8) << QStringList{"swipe:1"} << QDate(2026, 4, 1) << QDate(2026, 3, 8)
            << QByteArray("year=2026&month=4&showDailyData=true") << QByteArray();
        // A tap inside the page on show asks only for that day's events.
        QTest::newRow("tap a day: its events only")
            << QDate(2026, 3, 8) << QStringList{"tap:2026-03-20"} << QDate(2026, 3, 8) << QDate(2026, 3, 20)
            << QByteArray() << QByteArray("year=2026&month=3&day=20&showDailyData=true");
        QTest::newRow("arrow right on the last day: the next month")
            << QDate(2026, 3, 31) << QStringList{"move:1"} << QDate(2026, 4, 1) << QDate(2026, 4, 1)
            << QByteArray("year=2026&month=4&showDailyData=true")
            << QByteArray("year=2026&month=4&day=1&showDailyData=true");
        // 3 March minus 7 days is 24 February, so both the page and the marks move back to
        // February.
        QTest::newRow("arrow up from the first week: the previous month")
            << QDate(2026, 3, 3) << QStringList{"move:-7"} << QDate(2026, 2, 24) << QDate(2026, 2, 24)
            << QByteArray("year=2026&month=2&showDailyData=true")
            << QByteArray("year=2026&month=2&day=24&showDailyData=true");
        QTest::newRow("arrow within the month: no new marks")
            << QDate(2026, 3, 8) << QStringList{"move:7"} << QDate(2026, 3, 8) << QDate(2026, 3, 15) << QByteArray()
            << QByteArray("year=2026&month=3&day=15&showDailyData=true");
        QTest::newRow("arrow left on 1 January 1900: nothing")
            << QDate(1900, 1, 1) << QStringList{"move:-1"} << QDate(1900, 1, 1) << QDate(1900, 1, 1) << QByteArray()
            << QByteArray();
        // Two upward format swipes shrink the grid to a single week. The week of 30 December runs
        // into January 2027, so January's marks are asked for although nothing else moves.
        QTest::newRow("week format across a month end: both months marked")
            << QDate(2026, 12, 30) << QStringList{"up", "up"} << QDate(2026, 12, 30) << QDate(2026, 12, 30)
            << QByteArray("year=2027&month=1&showDailyData=true") << QByteArray();
    }

    void navigation()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, steps);
        CalendarPeer peer(server);
        auto state = open(today, peer);
        // Counted after the opening loads, so the rows that expect nothing compare against these
        // totals.
        const qsizetype daysBefore = peer.dayQueries().size();
        const qsizetype eventsBefore = peer.eventQueries().size();
        for (const QString &step : steps) {
            // The text after the first colon; it is empty for plain steps such as "next".
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step == QLatin1String("next"))
                state->nextMonth();
            else if (step == QLatin1String("previous"))
                state->previousMonth();
            else if (step == QLatin1String("today"))
                state->goToToday();
            else if (step == QLatin1String("up"))
                state->calendar()->swipeFormat(true);
            else if (step.startsWith(QLatin1String("month:")))
                state->selectMonth(arg.toInt());
            else if (step.startsWith(QLatin1String("year:")))
                state->selectYear(arg.toInt());
            else if (step.startsWith(QLatin1String("swipe:")))
                state->calendar()->showPage(state->calendar()->currentPage() + arg.toInt());
            else if (step.startsWith(QLatin1String("tap:")))
                state->calendar()->tapDay(jd(QDate::fromString(arg, Qt::ISODate)));
            else if (step.startsWith(QLatin1String("move:")))
                state->moveSelection(arg.toInt());
            // Each step waits out "loading" so the next one starts from a settled list.
            QTRY_VERIFY(state->listMode() != QLatin1String("loading"));
        }
        QFETCH(QDate, focused);
        QFETCH(QDate, selected);
        QFETCH(QByteArray, lastDays);
        QFETCH(QByteArray, lastEvents);
        QCOMPARE(state->focusedDay(), focused);
        QCOMPARE(state->selectedDay(), selected);
        QVERIFY(state->calendar()->isOnCurrentPage(focused));
        QTRY_COMPARE(state->listMode(), QString());
        // The peer titles each event month-day, so the expected title follows from the selected
        // date.
        QCOMPARE(titles(*state), QStringList{QStringLiteral("%1-%2").arg(selected.month()).arg(selected.day())});
        QCOMPARE(state->heading(), QStringLiteral("%1月%2日的事件").arg(selected.month()).arg(selected.day()));
        QCOMPARE(state->yearText(), QStringLiteral("%1年").arg(focused.year()));
        QCOMPARE(state->monthText(), QStringLiteral("%1月").arg(focused.month()));
        if (lastDays.isEmpty() || lastEvents.isEmpty())
            requestsAfterAProbe(server); // a request sent by mistake would have arrived by now
        if (lastDays.isEmpty())
            QCOMPARE(peer.dayQueries().size(), daysBefore);
        else
            QTRY_COMPARE(peer.dayQueries().constLast(), lastDays);
        if (lastEvents.isEmpty())
            QCOMPARE(peer.eventQueries().size(), eventsBefore);
        else
            QCOMPARE(peer.eventQueries().constLast(), lastEvents);
    }

    // 8 March's events never show under 8 April: the day waits for its own answer.
    void eventsBelongToTheirDate()
    {
        CalendarPeer peer(server);
        // Only 8 April is slow, so the tap on it shows the waiting state.
        peer.slowDays.insert(QStringLiteral("4-8"), 300);
        auto state = open(QDate(2026, 3, 8), peer);
        QCOMPARE(titles(*state), QStringList{"3-8"});
        // Moving one page is a swipe: no events request is sent, so the selection and its list
        // stay.
        state->calendar()->showPage(state->calendar()->currentPage() + 1);
        QCOMPARE(state->heading(), QStringLiteral("3月8日的事件")); // a swipe keeps the selection
        QCOMPARE(titles(*state), QStringList{"3-8"});
        state->calendar()->tapDay(jd(QDate(2026, 4, 8)));
        QCOMPARE(state->heading(), QStringLiteral("4月8日的事件"));
        // Right after the tap the list is emptied and marked loading, so 8 March's events never
        // sit under the 8 April heading.
        QCOMPARE(titles(*state), QStringList{});
        QCOMPARE(state->listMode(), QStringLiteral("loading"));
        QTRY_COMPARE(titles(*state), QStringList{"4-8"});
        // Back to 8 March: its loaded events show at once while they are asked for again.
        state->calendar()->tapDay(jd(QDate(2026, 3, 8)));
        // 8 March's answer is already held, so it shows at once with no loading state, even as it
        // is asked for again.
        QCOMPARE(titles(*state), QStringList{"3-8"});
        QCOMPARE(state->listMode(), QString());
    }

    // An answer for a day no longer selected is kept for that day and never shown under another.
    void lateAnswerForAnotherDay()
    {
        CalendarPeer peer(server);
        // 9 March answers late, so 10 March's answer arrives first.
        peer.slowDays.insert(QStringLiteral("3-9"), 300);
        auto state = open(QDate(2026, 3, 8), peer);
        state->calendar()->tapDay(jd(QDate(2026, 3, 9)));
        state->calendar()->tapDay(jd(QDate(2026, 3, 10)));
        QTRY_COMPARE(titles(*state), QStringList{"3-10"});
        // Once the late answer arrives it is stored for 9 March, yet the list still shows 10
        // March.
        QTRY_VERIFY(state->hasEventsFor(QDate(2026, 3, 9)));
        QCOMPARE(titles(*state), QStringList{"3-10"});
        QCOMPARE(state->heading(), QStringLiteral("3月10日的事件"));
    }

    // A failed load shows the notice, never "no events"; its tap asks again.
    void failureShowsTheNotice_data()
    {
        QTest::addColumn<int>("daysStatus");
        QTest::addColumn<int>("eventsStatus");
        QTest::addColumn<QString>("consoleLine");
        // The rows cover each load failing alone and both failing together. consoleLine is text
        // expected in the captured console.
        QTest::newRow("marks fail") << 500 << 200 << "Error loading calendar days: Exception: 日历坏了";
        QTest::newRow("events fail") << 200 << 500 << "Error loading day events: Exception: 日历坏了";
        QTest::newRow("both fail") << 503 << 503 << "Error loading day events: Exception: ";
    }

    void failureShowsTheNotice()
    {
        QFETCH(int, daysStatus);
        QFETCH(int, eventsStatus);
        QFETCH(QString, consoleLine);
        CalendarPeer peer(server);
        peer.daysStatus = daysStatus;
        peer.eventsStatus = eventsStatus;
        auto state = open(QDate(2026, 3, 8), peer);
        // Waits until the events request has been sent before checking the mode.
        QTRY_COMPARE(peer.eventQueries().size(), 1);
        QTRY_COMPARE(state->listMode(), QStringLiteral("error"));
        QTRY_VERIFY(ConsoleCapture::contains(consoleLine));
        QCOMPARE(state->noticeText(), QStringLiteral("日历加载失败，点击重试"));
        QCOMPARE(state->countText(), QString()); // no "0个事件" beside the notice
        // Markers are checked for absence only when the days load failed.
        if (daysStatus != 200)
            QVERIFY(!state->calendar()->hasMarker(QDate(2026, 3, 8)));

        peer.daysStatus = peer.eventsStatus = 200;
        // One retry asks again for both the marks and the day's events, so each query count
        // reaches two.
        state->retry();
        QTRY_COMPARE(state->listMode(), QString());
        QCOMPARE(titles(*state), QStringList{"3-8"});
        QCOMPARE(state->countText(), QStringLiteral("1个事件"));
        QTRY_VERIFY(state->calendar()->hasMarker(QDate(2026, 3, 8)));
        QCOMPARE(peer.dayQueries().size(), 2);
        QTRY_COMPARE(peer.eventQueries().size(), 2);
    }

    // A day with no events says so only once its (empty) answer has arrived.
    void emptyDayOnlyAfterItsAnswer()
    {
        CalendarPeer peer(server);
        auto state = open(QDate(2026, 3, 8), peer);
        // Registered after the opening load. The test relies on this later handler serving the
        // next-month request with an empty list after 200 ms.
        server.on("GET", "/api/event/calendar/events", [](const RecordedRequest &) {
            ScriptedResponse answer = ScriptedResponse::json(200, "[]");
            answer.delayMs = 200;
            return answer;
        });
        state->nextMonth();
        // Both checks are made right after nextMonth, before any answer: the list is loading and
        // no count shows.
        QCOMPARE(state->listMode(), QStringLiteral("loading"));
        QCOMPARE(state->countText(), QString());
        QTRY_COMPARE(state->listMode(), QStringLiteral("empty"));
        QCOMPARE(state->emptyText(), QStringLiteral("这一天没有事件"));
        // The empty answer yields "empty" mode and a zero count, unlike the blank count while
        // loading or on error.
        QCOMPARE(state->countText(), QStringLiteral("0个事件"));
    }

    // Answers that arrive after the screen was removed are dropped.
    void lateAnswersAfterRemoval()
    {
        CalendarPeer peer(server);
        // 8 March's answer is held back for 200 ms, so it is still in flight when the state is
        // destroyed.
        peer.slowDays.insert(QStringLiteral("3-8"), 200);
        signInOn(QDate(2026, 3, 8), peer);
        auto state = std::make_unique<CalendarScreenState>();
        // The QPointer turns null when the model is deleted, showing that the list model goes with
        // the state.
        QPointer<PagedListModel> list = state->events();
        state->start();
        // Waits until the request is out before destroying the state.
        QTRY_COMPARE(peer.eventQueries().size(), 1);
        state.reset();
        QVERIFY(!list);
        // The late answer still arrives and is logged as parsed, showing that it was received
        // after removal.
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("解析结果: 共 1 个事件")));
        // Lets any queued follow-up work run before checking that no error line was logged.
        QCoreApplication::processEvents();
        QVERIFY(!ConsoleCapture::contains(QStringLiteral("Error loading")));
    }
};

// Runs with a QCoreApplication and no window, since only the state object is under test.
QTEST_GUILESS_MAIN(CalendarScreenTest)
#include "tst_calendar_screen.moc"
