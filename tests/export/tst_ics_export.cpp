// The calendar export read back by an independent reader (Python's icalendar, RRULEs expanded by
// dateutil): every day of ten years against the server's own calendar, the shared recurrence
// rules and the client's lunar converter; the texts, categories and alarms; the RFC 7529 form;
// and the command line's outcomes.
#include "api_service.h"
#include "auth_service.h"
#include "clock.h"
#include "demo_session.h"
#include "export_command.h"
#include "failure.h"
#include "ics_export.h"
#include "lunar_calendar.h"
#include "messages.h"
#include "profile_screen.h"
#include "recurrence.h"
#include "reference_server.h"
#include "test_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <set>

namespace cal = mirelune::cal;

namespace {

// The checked window runs from 1 January of the current year for ten years, with the end date
// excluded.
constexpr int kYears = 10;
// Phone number of the fresh account that holds only the fixtures.
const QString kPhone = QStringLiteral("13900139000");

struct ReadEvent {
    // dtstart is the reader's string, and rrules and rdates are its raw values, compared as text.
    QString uid, summary, description, dtstart;
    QStringList categories, rrules, rdates;
    bool allDay = false;
    std::optional<std::set<QDate>> days; // nullopt: a rule the reader cannot expand (RSCALE)
    struct Alarm {
        QString action, description;
        // Trigger offset in seconds from the start of the event's day; negative means before it.
        int seconds = 0;
    };
    QList<Alarm> alarms;
};

// The file as the independent reader sees it, by UID.
std::map<QString, ReadEvent> readBack(const QString &file, QDate from, QDate to)
{
    // Runs the reader script with the file and the window as ISO dates, so its days use the same
    // range as the checks.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIRELUNE_ICS_READER), file, from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
    // A timeout after 60 s or any non-zero exit aborts the whole run, with the reader's stderr in
    // the message.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        qFatal("reader failed: %s", reader.readAllStandardError().constData());
    std::map<QString, ReadEvent> out;
    // The reader prints a JSON array with one object per event.
    for (const QJsonValue &v : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
        const QJsonObject o = v.toObject();
        ReadEvent e;
        e.uid = o[u"uid"].toString();
        e.summary = o[u"summary"].toString();
        e.description = o[u"description"].toString();
        e.dtstart = o[u"dtstart"].toString();
        e.allDay = o[u"allDay"].toBool();
        for (const QJsonValue &c : o[u"categories"].toArray())
            e.categories << c.toString();
        for (const QJsonValue &r : o[u"rrules"].toArray())
            e.rrules << r.toString();
        for (const QJsonValue &r : o[u"rdates"].toArray())
            e.rdates << r.toString();
        // Days are filled only when the reader sent an array. Otherwise they stay nullopt, as for
        // a rule it cannot expand.
        if (o[u"days"].isArray()) {
            e.days.emplace();
            for (const QJsonValue &d : o[u"days"].toArray())
                e.days->insert(QDate::fromString(d.toString(), Qt::ISODate));
        }
        for (const QJsonValue &a : o[u"alarms"].toArray()) {
            const QJsonObject ao = a.toObject();
            e.alarms.append({ao[u"action"].toString(), ao[u"description"].toString(), ao[u"seconds"].toInt()});
        }
        // Keyed by UID, so a repeated UID keeps only its last entry.
        out[e.uid] = e;
    }
    return out;
}

QString uidOf(const Event &e, const ReferenceServer &server)
{
    const QUrl origin(server.backend());
    // Built from the event id and the backend's host and port. For example, id 12 on port 8080
    // gives event-12@<host>:8080, so UIDs from different backends never clash.
    return QStringLiteral("event-%1@%2:%3").arg(e.id).arg(origin.host()).arg(origin.port());
}

// The event's days by the server's rules (the shared library), read from its JSON here.
std::set<QDate> ruleDays(const Event &e, QDate from, QDate to)
{
    cal::DateRule r;
    // A date counts as lunar whenever lunarMonth is present; the month, day and optional year are
    // then read from the lunar fields.
    r.lunar = e.lunarMonth.has_value();
    const auto year = r.lunar ? e.lunarYear : e.solarYear;
    if (year)
        r.year = int(*year);
    r.month = int(r.lunar ? *e.lunarMonth : *e.solarMonth);
    r.day = int(r.lunar ? *e.lunarDay : *e.solarDay);
    // repeatType is dereferenced without a check, so every event passed here must carry a repeat
    // type the library can parse.
    r.repeat = *cal::parseRepeat(e.repeatType->toStdString());
    // An absent interval becomes 0 and is left for the library to interpret.
    r.interval = int(e.repeatInterval.value_or(0));
    // The anchor year comes from the event's creation day as a Julian day number, in the calendar
    // that matches the rule.
    r.anchorYear = cal::anchorYearFor(r.lunar, int(e.createdAt->date.toJulianDay()));
    std::set<QDate> days;
    const int end = int(to.toJulianDay());
    // Each search starts the day after the last hit. The loop stops when no occurrence remains or
    // one reaches the excluded end date.
    for (auto d = cal::nextOccurrence(r, int(from.toJulianDay())); d && *d < end; d = cal::nextOccurrence(r, *d + 1))
        days.insert(QDate::fromJulianDay(*d));
    return days;
}

// A yearly lunar date by the client's converter: the leap month falls back to the ordinary one,
// day 30 to day 29, in each lunar year that lacks them.
std::set<QDate> converterDays(int month, int day, QDate from, QDate to)
{
    std::set<QDate> days;
    // Starts a year before the window, since a lunar year's date can fall in the next solar year.
    // For example, day 30 of the twelfth month often lands in January or February.
    for (int y = from.year() - 1; y <= to.year(); ++y) {
        std::optional<QDate> d = LunarCalendar::convert(y, month, day);
        // The fallbacks run in order: the exact date, then day 29, then the ordinary month (the
        // absolute value of a negative leap month), then both.
        if (!d)
            d = LunarCalendar::convert(y, month, std::min(day, 29));
        if (!d)
            d = LunarCalendar::convert(y, std::abs(month), day);
        if (!d)
            d = LunarCalendar::convert(y, std::abs(month), std::min(day, 29));
        // Dates outside the half-open window [from, to) are dropped.
        if (d && *d >= from && *d < to)
            days.insert(*d);
    }
    return days;
}

QString text(const std::set<QDate> &days)
{
    QStringList out;
    for (const QDate &d : days)
        out << d.toString(Qt::ISODate);
    // Space-separated ISO dates in ascending set order, so a failed comparison prints two readable
    // day lists.
    return out.join(u' ');
}

struct Fixture {
    // Used as both the data-row name and the key into the created events.
    const char *name;
    Json body;
    // A negative month is a leap month, for example -5 for the leap fifth month.
    std::optional<int> lunarYearlyMonth = {}; // checked against the converter as a yearly lunar date
    // Read only when lunarYearlyMonth is set.
    int lunarDay = 0;
};

// Quotes, a semicolon, a backslash, a newline, emoji and a long run of characters, all of which
// must survive the calendar text format.
const QString kOddTitle = QStringLiteral("双周会议, 带\"引号\"; 分号\\反斜杠\n第二行 🎂😀 一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");

QList<Fixture> fixtures()
{
    // Eight fixtures. Only the first two carry a converter month and day: leap month 5, day 10 and
    // month 12, day 30.
    return {
        {"leap month without a year",
         Json{{"title", "闰五月生日"}, {"category", 1}, {"lunarMonth", -5}, {"lunarDay", 10}, {"repeatType", "YEARLY"},
              {"description", "闰五月出生"},
              {"customDataList", Json::array({Json{{"dataKey", "礼物"}, {"dataValue", "围巾, 帽子; 手套"}}})},
              {"reminderConfigs", Json::array({reminder(3, "09:00"), reminder(0, "08:30")})}},
         -5, 10},
        {"lunar day 30",
         Json{{"title", "除夕团圆"}, {"category", 1}, {"lunarMonth", 12}, {"lunarDay", 30}, {"repeatType", "YEARLY"},
              {"reminderConfigs", Json::array({reminder(1, "20:00")})}},
         12, 30},
        {"29 February without a year",
         Json{{"title", "闰日纪念"}, {"category", 6}, {"solarMonth", 2}, {"solarDay", 29}, {"repeatType", "NONE"},
              {"reminderConfigs", Json::array({reminder(0, "09:00")})}}},
        {"every two weeks, emoji, commas and newlines",
         Json{{"title", toStd(kOddTitle)}, {"category", 2}, {"solarYear", 2025}, {"solarMonth", 12},
              {"solarDay", 30}, {"repeatType", "WEEKLY"}, {"repeatInterval", 2},
              {"description", "第一行\n第二行, 逗号; 分号"},
              {"reminderConfigs", Json::array({reminder(1, "18:45")})}}},
        {"monthly on the 31st",
         Json{{"title", "月末对账"}, {"category", 3}, {"solarYear", 2024}, {"solarMonth", 1}, {"solarDay", 31},
              {"repeatType", "MONTHLY"}}},
        {"29 February every two years with a year",
         Json{{"title", "四年一遇"}, {"category", 4}, {"solarYear", 2024}, {"solarMonth", 2}, {"solarDay", 29},
              {"repeatType", "YEARLY"}, {"repeatInterval", 2}}},
        {"lunar monthly on day 30",
         Json{{"title", "农历月末"}, {"category", 5}, {"lunarYear", 2025}, {"lunarMonth", 1}, {"lunarDay", 30},
              {"repeatType", "MONTHLY"}}},
        {"lunar one-off with a year",
         Json{{"title", "农历一次"}, {"category", 6}, {"lunarYear", 2027}, {"lunarMonth", 8}, {"lunarDay", 15},
              {"repeatType", "NONE"}}},
    };
}

} // namespace

class IcsExportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    std::unique_ptr<TestSession> session; // the fixture account
    // Every exported file goes here and is removed with the directory after the run.
    QTemporaryDir dir;
    QDate from, to;
    // The fixture account's events and what the server's calendar shows for each, by event id.
    std::map<QString, Event> created;
    // Filled from the server's month and day calendar endpoints for the whole window.
    std::map<qint64, std::set<QDate>> serverDays;
    // The default export of the fixture account, read back once and shared by the tests that
    // follow.
    std::map<QString, ReadEvent> file;

    std::map<QString, ReadEvent> exported(const QString &name, IcsOptions options)
    {
        const QString path = dir.filePath(name);
        // Today comes from the test clock rather than the caller, so an event without a year
        // starts in the current year.
        options.today = Clock::today();
        // The export is awaited before reading, so the reader never sees a partial file.
        await(exportIcsFile(path, options));
        return readBack(path, from, to);
    }

private Q_SLOTS:
    void initTestCase()
    {
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        QVERIFY(server->started());
        from = QDate(Clock::today().year(), 1, 1);
        // Ten years from 1 January; to is excluded everywhere it is used.
        to = from.addYears(kYears);

        // A fresh account holding only the fixtures, so each calendar day names them alone.
        session = std::make_unique<TestSession>(AuthService::Origins{server->backend(), server->content()},
                                                std::make_shared<MemorySecureStore>());
        // Logs in only when registering did not already leave the account signed in.
        registerAccount(*server, kPhone, QStringLiteral("exporter"));
        if (!Services::auth().isLoggedIn())
            await(Services::auth().login(kPhone, TestSecrets::password));
        // Each fixture is created through the API and kept under its name for the per-row tests.
        for (const Fixture &f : fixtures())
            created[QString::fromUtf8(f.name)] = await(ApiService::createEventFull(f.body));

        // The server's own calendar, day by day, for the ten years.
        for (QDate month = from; month < to; month = month.addMonths(1)) {
            // The month endpoint lists the days that have events, and each of those days' events
            // is recorded under its id. 120 months make up the ten years.
            for (int day : await(ApiService::fetchCalendarDays(month.year(), month.month(), true))) {
                for (const Event &e : await(ApiService::fetchCalendarEvents(month.year(), month.month(), day, true)))
                    serverDays[e.id].insert(QDate(month.year(), month.month(), day));
            }
        }
        // Default options, so no RSCALE rules and every event's days can be expanded.
        file = exported(QStringLiteral("fixtures.ics"), {});
    }

    void everyDayAgrees_data()
    {
        QTest::addColumn<QString>("name");
        for (const Fixture &f : fixtures())
            QTest::newRow(f.name) << QString::fromUtf8(f.name);
    }

    // The reader's days, the server's calendar and the shared rules name the same days; a yearly
    // lunar date falls where the client's converter puts it.
    void everyDayAgrees()
    {
        QFETCH(QString, name);
        const Event &e = created.at(name);
        // The UID must be present before at() is called, so a missing event fails the test instead
        // of throwing.
        QVERIFY(file.count(uidOf(e, *server)));
        const ReadEvent &got = file.at(uidOf(e, *server));
        QVERIFY(got.allDay);
        QVERIFY(got.days.has_value());
        // Compared with the server's calendar, then with the shared rules. A mismatch prints both
        // day lists.
        QCOMPARE(text(*got.days), text(serverDays[e.id]));
        QCOMPARE(text(*got.days), text(ruleDays(e, from, to)));
        for (const Fixture &f : fixtures()) {
            // Only the two yearly lunar fixtures are also checked against the client's converter.
            if (QString::fromUtf8(f.name) == name && f.lunarYearlyMonth)
                QCOMPARE(text(*got.days), text(converterDays(*f.lunarYearlyMonth, f.lunarDay, from, to)));
        }
        // Without this, an event missing from both sources would agree trivially.
        QVERIFY2(!got.days->empty(), "no day in ten years");
    }

    void texts()
    {
        const Event &oddEvent = created.at(QStringLiteral("every two weeks, emoji, commas and newlines"));
        const ReadEvent &odd = file.at(uidOf(oddEvent, *server));
        // The title as the client shows it: one line, everything else kept.
        QCOMPARE(odd.summary, oddEvent.title);
        // The newline is removed from the title and nothing else is changed.
        QCOMPARE(odd.summary, QString(kOddTitle).replace(u'\n', QString()));
        // The description keeps its newline, comma and semicolon as typed.
        QCOMPARE(odd.description, QStringLiteral("第一行\n第二行, 逗号; 分号"));
        QCOMPARE(odd.categories, QStringList{oddEvent.categoryName()});
        QCOMPARE(odd.rrules, QStringList{QStringLiteral("FREQ=WEEKLY;INTERVAL=2")});

        const Event &leapEvent = created.at(QStringLiteral("leap month without a year"));
        const ReadEvent &leap = file.at(uidOf(leapEvent, *server));
        // Custom data is appended after the description on its own line, as key：value.
        QCOMPARE(leap.description, QStringLiteral("闰五月出生\n礼物：围巾, 帽子; 手套"));
        QCOMPARE(leap.categories, QStringList{leapEvent.categoryName()});
        QVERIFY(leap.rrules.isEmpty());
        // A yearly leap-month date gets no RRULE; its days are DTSTART plus one RDATE each, hence
        // one more day than RDATEs.
        QCOMPARE(leap.rdates.size() + 1, qsizetype(leap.days->size()));
        // Three days ahead at 09:00 and the day itself at 08:30, from the start of the day.
        QCOMPARE(leap.alarms.size(), 2);
        // −3 × 86400 + 9 × 3600 = −226800 s, which is 09:00 three days before the day starts.
        QCOMPARE(leap.alarms[0].seconds, -3 * 86400 + 9 * 3600);
        QCOMPARE(leap.alarms[0].description, QStringLiteral("3天后是「闰五月生日」"));
        QCOMPARE(leap.alarms[0].action, QStringLiteral("DISPLAY"));
        // 8 × 3600 + 30 × 60 = 30600 s, which is 08:30 on the day itself.
        QCOMPARE(leap.alarms[1].seconds, 8 * 3600 + 30 * 60);
        QCOMPARE(leap.alarms[1].description, QStringLiteral("今天是「闰五月生日」"));

        // Without a year: from this year on.
        const ReadEvent &feb = file.at(uidOf(created.at(QStringLiteral("29 February without a year")), *server));
        // An event without a year starts in the current year, not at some earlier occurrence.
        QCOMPARE(QDate::fromString(feb.dtstart, Qt::ISODate).year(), Clock::today().year());
    }

    // RFC 7529: the lunar repeats as Chinese-calendar rules, the solar ones as before.
    void chineseCalendarRules()
    {
        IcsOptions options;
        // RSCALE rules cannot be expanded by the reader, so these entries' days are not compared
        // here.
        options.rscale = true;
        const auto rscale = exported(QStringLiteral("rscale.ics"), options);
        const auto rule = [&](const char *name) {
            return rscale.at(uidOf(created.at(QString::fromUtf8(name)), *server)).rrules;
        };
        QCOMPARE(rule("leap month without a year"),
                 QStringList{QStringLiteral("RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=10;BYMONTH=5L;SKIP=BACKWARD")});
        QCOMPARE(rule("lunar day 30"),
                 QStringList{QStringLiteral("RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=12;SKIP=BACKWARD")});
        QCOMPARE(rule("lunar monthly on day 30"),
                 QStringList{QStringLiteral("RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=BACKWARD")});
        // Solar events keep the same plain rule as in the default export.
        QCOMPARE(rule("every two weeks, emoji, commas and newlines"), QStringList{QStringLiteral("FREQ=WEEKLY;INTERVAL=2")});
        const ReadEvent &leap = rscale.at(uidOf(created.at(QStringLiteral("leap month without a year")), *server));
        QVERIFY(leap.rdates.isEmpty());
        // With a rule instead of dates, there are no RDATEs, and DTSTART is the first day the
        // default export listed.
        QCOMPARE(QDate::fromString(leap.dtstart, Qt::ISODate), *file.at(leap.uid).days->begin());
    }

    // The demo account, daily events among them: one entry per event, each on the rules' days.
    void demoAccount()
    {
        // Signs in to the demo account on the same server; the export follows that session.
        auto signedIn = demoSession(*server);
        const QList<Event> events = await(ApiService::getAllActiveEvents());
        const auto demo = exported(QStringLiteral("demo.ics"), {});
        // One calendar entry per active event, none missing and none extra.
        QCOMPARE(demo.size(), size_t(events.size()));
        QStringList titles;
        for (const Event &e : events) {
            titles << e.title;
            QVERIFY2(demo.count(uidOf(e, *server)), qPrintable(e.title));
            const ReadEvent &got = demo.at(uidOf(e, *server));
            QCOMPARE(got.summary, e.title);
            QVERIFY2(got.days.has_value(), qPrintable(e.title));
            QCOMPARE(text(*got.days), text(ruleDays(e, from, to)));
            // One alarm per reminder, and none when an event has no reminder list.
            QCOMPARE(got.alarms.size(), e.reminderConfigs ? e.reminderConfigs->size() : 0);
        }
        QVERIFY(titles.contains(QStringLiteral("倒垃圾"))); // daily: left out of the list, not of the file
    }

    void profileRow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QColor>("color");
        // A file name without .ics gets the extension added before it is written.
        QTest::newRow("written") << QStringLiteral("row/日历") << QStringLiteral("已导出 8 个事件到 日历.ics") << Messages::kSuccess;
        QTest::newRow("no such folder") << QStringLiteral("missing/日历.ics") << QStringLiteral("导出失败: 无法写入文件")
                                        << Messages::kError;
    }

    // "导出到日历" asks for a file, then writes it and says so in the message bar.
    void profileRow()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QColor, color);
        // Only the row folder is created; missing is never created, so writing there fails.
        QDir().mkpath(dir.filePath(QStringLiteral("row")));
        ProfileScreenState state;
        QSignalSpy asked(&state, &ProfileScreenState::exportFileRequested);
        state.activate(ProfileScreenState::ExportCalendar);
        QCOMPARE(asked.size(), 1);
        // The file request offers a folder that already exists.
        QVERIFY(QDir(asked.at(0).at(0).toUrl().toLocalFile()).exists());

        QSignalSpy shown(&Services::messages(), &Messages::shown);
        state.exportTo(QUrl::fromLocalFile(dir.filePath(file)));
        // exporting is set the moment exportTo is called, before the write finishes.
        QVERIFY(state.exporting());
        state.activate(ProfileScreenState::ExportCalendar); // no second dialog while it runs
        QCOMPARE(asked.size(), 1);
        QTRY_COMPARE(shown.size(), 1);
        // Only the start of the message is fixed; the printed text shows the rest on failure.
        QVERIFY2(shown.at(0).at(0).toString().startsWith(message), qPrintable(shown.at(0).at(0).toString()));
        QCOMPARE(shown.at(0).at(1).value<QColor>(), color);
        QVERIFY(!state.exporting());
        // The path the export should have written, with .ics added when absent.
        const QString written = dir.filePath(file.endsWith(QStringLiteral(".ics")) ? file : file + QStringLiteral(".ics"));
        // The file exists only after a successful export.
        QCOMPARE(QFile::exists(written), color == Messages::kSuccess);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not signed in") << QStringLiteral("out.ics") << false << true << QStringLiteral("未登录");
        QTest::newRow("no such folder") << QStringLiteral("missing/out.ics") << true << true << QStringLiteral("无法写入文件");
        QTest::newRow("backend down") << QStringLiteral("out.ics") << true << false << QStringLiteral("获取事件列表失败");
    }

    // A clear Chinese message, and no file left behind.
    void failures()
    {
        QFETCH(QString, file);
        QFETCH(bool, signedIn);
        QFETCH(bool, reachable);
        QFETCH(QString, expected);
        // Signed in uses the demo session. Otherwise the session gets an empty memory store and no
        // sign-in.
        auto own = signedIn ? demoSession(*server)
                                : std::make_unique<TestSession>(AuthService::Origins{server->backend(), server->content()},
                                                                std::make_shared<MemorySecureStore>());
        std::unique_ptr<TestSession> elsewhere;
        if (!reachable) {
            // The same signed-in state, over a backend that is not there.
            ReferenceServer gone(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
            elsewhere = demoSession(gone);
        }
        const QString path = dir.filePath(QStringLiteral("failures/") + file);
        QDir().mkpath(dir.filePath(QStringLiteral("failures")));
        // The export's failure text, which must contain the row's expected Chinese message.
        const QString failure = failureOf(exportIcsFile(path, {}));
        QVERIFY2(failure.contains(expected), qPrintable(failure));
        // No partial file is left behind on any failure.
        QVERIFY(!QFile::exists(path));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Shared by the rows; no row may create it.
        const QString out = dir.filePath(QStringLiteral("cli.ics"));
        QTest::newRow("no file") << QStringList{QStringLiteral("--export-ics")} << int(ExportUsage) << QStringLiteral("缺少导出文件名");
        // 0 years is below the allowed range and is rejected as a usage error.
        QTest::newRow("years out of range") << QStringList{QStringLiteral("--export-ics"), out, QStringLiteral("--years"), QStringLiteral("0")}
                                            << int(ExportUsage) << QStringLiteral("年数应为1到");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--export-ics"), out, QStringLiteral("--bogus")}
                                        << int(ExportUsage) << QStringLiteral("无法识别的参数: --bogus");
        // With no stored session, a valid request fails as not signed in rather than as a usage
        // error.
        QTest::newRow("no stored session") << QStringList{QStringLiteral("--export-ics"), out, QStringLiteral("--rscale")}
                                           << int(ExportNotSignedIn) << QStringLiteral("未登录");
    }

    // The program itself, in a home of its own with nothing stored: no window, one line, its status.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A new home and config folder, so no stored session or settings from the test machine
        // reach the program.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        // Without a display or platform variable, the program must not need a window to report its
        // outcome.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MIRELUNE_HOST_BINARY), arguments);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), status);
        // The outcome line is read from stderr.
        const QString said = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(said.contains(message), qPrintable(said));
        // No row may write the output file, including the one that fails only on sign-in.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("cli.ics"))));
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(IcsExportTest)
#include "tst_ics_export.moc"
