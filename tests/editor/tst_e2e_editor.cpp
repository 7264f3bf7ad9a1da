// The event editor against the real reference server: events created through the add screen's
// state are read back exactly; an edit replaces the custom entries instead of adding to them;
// the lunar line under the date names the day the server counts down to.
#include "add_event_screen.h"
#include "api_service.h"
#include "clock.h"
#include "console_capture.h"
#include "date_picker_state.h"
#include "demo_session.h"
#include "edit_event_screen.h"
#include "reference_server.h"
#include "test_session.h"

#include <QRegularExpression>
#include <QTest>
#include <functional>

using FormScript = std::function<void(EventForm &)>;
// Registering the std::function type lets QFETCH carry each row's form script from
// createdEventsReadBackExactly_data into the test.
Q_DECLARE_METATYPE(FormScript)

namespace {

// Two reminders on several channels and two custom entries, the same for every event.
void remindersAndEntries(EventForm &f)
{
    // The first reminder added is addressed as 1 below. kReminders expects s1e1v0w1 for it after
    // only wechat and email are toggled, so a fresh reminder starts with sms already on.
    f.addReminderConfig();
    f.toggleChannel(1, QStringLiteral("wechat"));
    f.toggleChannel(1, QStringLiteral("email"));
    // Days start at 0, as the untouched second reminder shows ("r2 0d"), so two increments store
    // 2.
    f.incrementReminderDays(1);
    f.incrementReminderDays(1);
    // Hour 8 and minute 5 are stored zero-padded as "08:05".
    f.setReminderTime(1, 8, 5);
    f.addReminderConfig();
    f.toggleChannel(2, QStringLiteral("voice"));
    // Toggling sms here switches off the sms a new reminder starts with, leaving voice alone
    // (s0e0v1w0).
    f.toggleChannel(2, QStringLiteral("sms")); // voice only
    f.setReminderTime(2, 20, 30);
    // Custom entries are numbered like reminders, and each is filled by its "key" and "value"
    // parts; describe prints them as dataKey=dataValue.
    f.addCustomField();
    f.updateCustomField(1, QStringLiteral("key"), QStringLiteral("地点"));
    f.updateCustomField(1, QStringLiteral("value"), QStringLiteral("老家"));
    f.addCustomField();
    f.updateCustomField(2, QStringLiteral("key"), QStringLiteral("礼物"));
    f.updateCustomField(2, QStringLiteral("value"), QStringLiteral("围巾"));
}

// An absent field prints "-", so a missing year reads differently from any number.
QString orDash(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

// The stored event in one line: date, repeat, reminders, custom entries.
QString describe(const Event &e)
{
    QStringList parts;
    // Dates and repeat come first, in the fixed order that the expected strings in the data rows
    // follow.
    parts << QStringLiteral("solar %1/%2/%3").arg(orDash(e.solarYear), orDash(e.solarMonth), orDash(e.solarDay))
          << QStringLiteral("lunar %1/%2/%3").arg(orDash(e.lunarYear), orDash(e.lunarMonth), orDash(e.lunarDay))
          << e.repeatType.value_or(QStringLiteral("-")) + QLatin1Char(' ') + orDash(e.repeatInterval);
    // A missing reminder list counts as empty and adds nothing. Each reminder prints order, days,
    // time, then the sms/email/voice/wechat flags as 1 or 0, as kReminders shows.
    for (const ReminderConfig &c : e.reminderConfigs.value_or(QList<ReminderConfig>())) {
        parts << QStringLiteral("r%1 %2d %3 s%4e%5v%6w%7")
                     .arg(orDash(c.reminderOrder), orDash(c.reminderDays), c.reminderTime.value_or(QString()))
                     .arg(c.smsOn())
                     .arg(c.emailOn())
                     .arg(c.voiceOn())
                     .arg(c.wechatOn());
    }
    // A custom entry lacking dataKey or dataValue prints an empty string on that side of the '='.
    for (const Json &c : e.customDataList.value_or(QList<Json>()))
        parts << fromStd(c.value("dataKey", std::string())) + QLatin1Char('=') + fromStd(c.value("dataValue", std::string()));
    // With the "; " separator, an event without reminders or entries ends after its repeat part.
    return parts.join(QStringLiteral("; "));
}

// What remindersAndEntries stores. Every row of createdEventsReadBackExactly_data appends it to
// its expected line.
const QString kReminders = QStringLiteral("r1 2d 08:05 s1e1v0w1; r2 0d 20:30 s0e0v1w0; 地点=老家; 礼物=围巾");

} // namespace

// One reference server and one demo session serve every test function in turn.
// lunarLineNamesTheServersDay and editReplacesCustomEntries look up events by titles that
// createdEventsReadBackExactly created, so they need it to have run first.
class EndToEndEditorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    // Released before the server in cleanupTestCase, so the session ends while the server still
    // runs.
    std::unique_ptr<TestSession> session;
    // Every message text shown to the user. Each test clears it before the action whose messages
    // it checks.
    QStringList messages;

    // The newest event of the signed-in user with that title.
    Event eventTitled(const QString &title)
    {
        // At most ten pages are searched, passing the title as the query on each page.
        for (int page = 0; page < 10; ++page) {
            const EventListPage list = await(ApiService::getActiveEventsWithPagination(page, title));
            for (const Event &e : list.events) {
                // Only an exact title match counts. The full event is then fetched by id, because
                // the list page's entries are used only to find it.
                if (e.title == title)
                    return await(ApiService::getEventById(e.id));
            }
            // Stops early once the server reports no further page.
            if (!list.hasNext)
                break;
        }
        // A default Event when nothing matches. Callers catch this through id > 0 or a missing
        // daysDisplayText.
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before the server starts, so that console output is captured from the start.
        ConsoleCapture::install();
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        // Without a running server every later step would fail, so the whole run stops here.
        QVERIFY(server->started());
        session = demoSession(*server);
        // Connected once for the whole run; messages collects the text of each message the app
        // shows.
        connect(&Services::messages(), &Messages::shown, this, [this](const QString &text) { messages << text; });
        QVERIFY(Services::auth().isLoggedIn());
    }

    void cleanupTestCase()
    {
        // The session goes first, while its server is still there to answer.
        session.reset();
        server.reset();
    }

    void createdEventsReadBackExactly_data()
    {
        QTest::addColumn<FormScript>("script");
        QTest::addColumn<QString>("stored");

        // A leap month is stored as a negative month: a leap sixth month reads back as lunar
        // -/-6/15. There is no solar date, and YEARLY has interval 0.
        QTest::newRow("lunar leap sixth month without a year, yearly") << FormScript([](EventForm &f) {
            f.setDateType(QStringLiteral("lunar"));
            DatePickerState *picker = f.createDatePicker();
            picker->chooseYear(2025); // the year with a leap sixth month, then no year
            picker->chooseMonth(-6);
            picker->tapDay(15);
            picker->chooseYearIndex(0);
            f.applyDatePicker(picker);
            f.chooseRepeat(QStringLiteral("YEARLY"));
        }) << "solar -/-/-; lunar -/-6/15; YEARLY 0; " + kReminders;
        QTest::newRow("lunar 30th of the twelfth month without a year") << FormScript([](EventForm &f) {
            f.setDateType(QStringLiteral("lunar"));
            // The false flag leaves the year out, so only the month and day are stored (-/12/30).
            f.setDate({2029, 12, 30}, false);
            f.chooseRepeat(QStringLiteral("YEARLY"));
        }) << "solar -/-/-; lunar -/12/30; YEARLY 0; " + kReminders;
        QTest::newRow("solar every 2 weeks") << FormScript([](EventForm &f) {
            // With true the year is kept, giving solar 2026/5/20 and no lunar date.
            f.setDate({2026, 5, 20}, true);
            f.chooseRepeat(QStringLiteral("CUSTOM"));
            // Unit index 1 is stored as WEEKLY. The interval starts at 1, so one increment stores
            // 2.
            f.chooseUnitIndex(1);
            f.incrementInterval();
        }) << "solar 2026/5/20; lunar -/-/-; WEEKLY 2; " + kReminders;
    }

    void createdEventsReadBackExactly()
    {
        QFETCH(FormScript, script);
        QFETCH(QString, stored);
        // The title is built from the row's tag, so later tests can find these events by name.
        const QString title = QStringLiteral("编辑器 ") + QString::fromUtf8(QTest::currentDataTag());
        // Cleared so that only this submit's messages are compared.
        messages.clear();
        AddEventScreenState screen;
        screen.form()->setTitle(title);
        // The row's date and repeat are set before the shared reminders and entries.
        script(*screen.form());
        remindersAndEntries(*screen.form());
        await(screen.submit());
        // Exactly one message, the success text, and no error before or after it.
        QCOMPARE(messages, QStringList{QStringLiteral("事件添加成功")});
        QVERIFY(!screen.form()->isLoading());
        // Compared with what the server returns, not with the form's own state.
        QCOMPARE(describe(eventTitled(title)), stored);
    }

    // Reads the leap-sixth-month event created by createdEventsReadBackExactly.
    void lunarLineNamesTheServersDay()
    {
        // Both count from the same day by the same rule for days a year lacks.
        const QString title = QStringLiteral("编辑器 lunar leap sixth month without a year, yearly");
        const Event stored = eventTitled(title);
        // The server must have sent its countdown text for the comparison below to mean anything.
        QVERIFY(stored.daysDisplayText);
        EditEventScreenState screen;
        screen.setEvent(stored);
        // The preview is expected to begin with the solar date it maps to, as year, month and day
        // numbers.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^公历 (\\d+)年(\\d+)月(\\d+)日")).match(screen.form()->lunarPreview());
        QVERIFY2(m.hasMatch(), qPrintable(screen.form()->lunarPreview()));
        const QDate first(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const qint64 days = Clock::today().daysTo(first);
        // The countdown counts from the pinned today. If the preview names a day 40 days ahead,
        // the server's text must be "还有 40 天"; if it names today, the text is "就是今天".
        QCOMPARE(*stored.daysDisplayText, days == 0 ? QStringLiteral("就是今天") : QStringLiteral("还有 %1 天").arg(days));
    }

    // Edits the biweekly solar event created by createdEventsReadBackExactly.
    void editReplacesCustomEntries()
    {
        const QString title = QStringLiteral("编辑器 solar every 2 weeks");
        const Event stored = eventTitled(title);
        QVERIFY(stored.id > 0);
        EditEventScreenState screen;
        screen.setEvent(stored);
        EventForm &f = *screen.form();
        // Entry numbers stay fixed: after entry 1 is removed, the gift entry is still 2, and the
        // new entry gets 3.
        f.removeCustomField(1);
        f.updateCustomField(2, QStringLiteral("value"), QStringLiteral("手套"));
        f.addCustomField();
        f.updateCustomField(3, QStringLiteral("key"), QStringLiteral("备注"));
        f.updateCustomField(3, QStringLiteral("value"), QStringLiteral("早点到"));
        // Removing the first reminder leaves the voice reminder, which is stored again as order 1
        // (r1 0d 20:30).
        f.removeReminderConfig(f.reminders()->entries().first().id);
        messages.clear();
        await(screen.submit());
        QCOMPARE(messages, QStringList()); // the edit screen closes without a message
        QCOMPARE(describe(eventTitled(title)),
                 QStringLiteral("solar 2026/5/20; lunar -/-/-; WEEKLY 2; r1 0d 20:30 s0e0v1w0; 礼物=手套; 备注=早点到"));

        // Saved again unchanged: still the same entries, none doubled.
        EditEventScreenState again;
        // The event is reloaded from the server and submitted unchanged. Identical output shows
        // that the save replaced the custom entries rather than appending them again.
        again.setEvent(eventTitled(title));
        await(again.submit());
        QCOMPARE(describe(eventTitled(title)),
                 QStringLiteral("solar 2026/5/20; lunar -/-/-; WEEKLY 2; r1 0d 20:30 s0e0v1w0; 礼物=手套; 备注=早点到"));
    }

    void serverRefusalReachesTheUser()
    {
        // A lunar date with a year that lacks it: the server refuses, the form stays as it was.
        AddEventScreenState screen;
        screen.form()->setTitle(QStringLiteral("不存在的日子"));
        screen.form()->setDateType(QStringLiteral("lunar"));
        // The true flag keeps the year 2026, for a lunar 2/30 that the server refuses.
        screen.form()->setDate({2026, 2, 30}, true);
        messages.clear();
        await(screen.submit());
        // Exactly one message, with no second message such as a success text after the error.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("添加失败: 创建事件失败: ")), qPrintable(messages.first()));
        // The server's refusal reaches the user without any exception text.
        QVERIFY(!messages.first().contains(QStringLiteral("Exception")));
        // The date box still shows the refused date as it was entered.
        QCOMPARE(screen.form()->dateText(), QStringLiteral("2026年2月30日"));
    }
};

QTEST_MAIN(EndToEndEditorTest)
#include "tst_e2e_editor.moc"
