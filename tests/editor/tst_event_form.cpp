// The event form's rules: the save body byte for byte, the repeat control, the reminder and
// custom lists, the channel toggles, the date picker and its result, the lunar line.
#include "add_event_screen.h"
#include "date_picker_state.h"
#include "edit_event_screen.h"
#include "event.h"
#include "event_form.h"
#include "pinned_clock.h"

#include <QTest>
#include <functional>

using Script = std::function<void(EventForm &)>;
// Registering the std::function type lets QTest data columns carry a Script, and QFETCH needs that
// registration; each row's script edits a fresh form before the test checks it.
Q_DECLARE_METATYPE(Script)
using Rows = QList<QList<int>>;
// Registered so calendarGrid rows can pass an absent year, which stands for the year of the pinned
// clock.
Q_DECLARE_METATYPE(std::optional<int>)
using PickerActions = std::function<void(DatePickerState &)>;
// Registered like Script so pickerResult and pickerCells rows can hold the steps to run on a
// DatePickerState before it is read or applied.
Q_DECLARE_METATYPE(PickerActions)

namespace {

// The form a new event starts from, with a title.
struct AddForm {
    // The screen must be declared before form: members are built in declaration order, so form
    // binds to the screen's form only after the screen exists, and swapping the two lines would
    // dereference an unbuilt screen.
    AddEventScreenState screen;
    EventForm &form = *screen.form();
    // The title is set here because every saveBody row that starts from an AddForm expects kHead,
    // which carries this title.
    AddForm() { form.setTitle(QStringLiteral("生日")); }
};

// Flattens each reminder to id:order:days:time:channels, joined by spaces. The time keeps its own
// colon, so a default entry reads "1:1:0:09:00:sms". The two-argument arg fills %4 and %5
// together, and channels are joined with '+'. An empty list gives an empty string.
QString reminderText(const EventForm &form)
{
    QStringList parts;
    for (const ReminderEntry &e : form.reminders()->entries())
        parts << QStringLiteral("%1:%2:%3:%4:%5")
                     .arg(e.id)
                     .arg(e.reminderOrder)
                     .arg(e.reminderDays)
                     .arg(e.reminderTime, e.notificationTypes.join(QLatin1Char('+')));
    return parts.join(QLatin1Char(' '));
}

// Flattens each custom entry to id:key=value, so an entry with empty key and value reads "1:=" and
// no entries give an empty string.
QString customText(const EventForm &form)
{
    QStringList parts;
    for (const CustomEntry &e : form.customFields()->entries())
        parts << QStringLiteral("%1:%2=%3").arg(e.id).arg(e.key, e.value);
    return parts.join(QLatin1Char(' '));
}

// The opening keys shared by the saveBody rows: the AddForm title, a null description for a form
// that never had one set, and category 1 for an untouched form.
const QByteArray kHead = R"({"title":"生日","description":null,"category":1,)";

} // namespace

// All tests run against the pinned clock, so "today" is 2026-03-08 wherever the form or the picker
// reads the current date.
class TestEventForm : public QObject
{
    Q_OBJECT

    // A Sunday; lunar 2026, first month, day 20.
    PinnedClock pin{QDateTime(QDate(2026, 3, 8), QTime(10, 0))};

private Q_SLOTS:
    // Each row runs a script on a fresh AddForm and compares the serialized save body byte for
    // byte, so key order, null versus absent, and number versus string all count.
    void saveBody_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QByteArray>("expected");

        // The closing keys for rows without reminders or custom fields; userId 7 comes from the
        // saveBody(7, …) call.
        const QByteArray tail = R"("status":"ACTIVE","userId":7,"reminderConfigs":[],"customDataList":[]})";
        // An untouched form sends today's solar date, with the lunar keys null, and repeat NONE
        // with interval 1.
        QTest::newRow("untouched new form") << Script([](EventForm &) {}) << false
            << kHead + R"("solarYear":2026,"solarMonth":3,"solarDay":8,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)"
                       R"("repeatType":"NONE","repeatInterval":1,)" + tail;
        // CUSTOM is never sent as a type: the unit WEEKS becomes WEEKLY, and the interval goes
        // from 1 to 2 with the one increment.
        QTest::newRow("custom every 2 weeks goes as WEEKLY 2") << Script([](EventForm &f) {
            f.chooseRepeat(QStringLiteral("CUSTOM"));
            f.setRepeatUnit(QStringLiteral("WEEKS"));
            f.incrementInterval();
        }) << false
            << kHead + R"("solarYear":2026,"solarMonth":3,"solarDay":8,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)"
                       R"("repeatType":"WEEKLY","repeatInterval":2,)" + tail;
        // A preset sends interval 0, which is what lets initializeFormData reopen WEEKLY 0 as the
        // preset and WEEKLY 2 as a custom repeat.
        QTest::newRow("preset weekly goes as WEEKLY 0") << Script([](EventForm &f) { f.chooseRepeat(QStringLiteral("WEEKLY")); })
            << false
            << kHead + R"("solarYear":2026,"solarMonth":3,"solarDay":8,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)"
                       R"("repeatType":"WEEKLY","repeatInterval":0,)" + tail;
        // Switching to lunar converts nothing: 2026, 3 and 8 move to the lunar keys as they are,
        // and the solar keys go null.
        QTest::newRow("lunar keeps the numbers, solar keys null") << Script([](EventForm &f) {
            f.setDateType(QStringLiteral("lunar"));
        }) << false
            << kHead + R"("solarYear":null,"solarMonth":null,"solarDay":null,"lunarYear":2026,"lunarMonth":3,"lunarDay":8,)"
                       R"("repeatType":"NONE","repeatInterval":1,)" + tail;
        // With hasYear false, the year key goes out as null while the month and day stay.
        QTest::newRow("no year: both year keys null") << Script([](EventForm &f) {
            f.setDate({2026, 8, 15}, false);
        }) << false
            << kHead + R"("solarYear":null,"solarMonth":8,"solarDay":15,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)"
                       R"("repeatType":"NONE","repeatInterval":1,)" + tail;
        // A negative month marks a leap month. Both -6 and the 30th pass through unchecked, and
        // the year is null because hasYear is false.
        QTest::newRow("lunar leap month and 30th kept") << Script([](EventForm &f) {
            f.setDateType(QStringLiteral("lunar"));
            f.setDate({2025, -6, 30}, false);
        }) << false
            << kHead + R"("solarYear":null,"solarMonth":null,"solarDay":null,"lunarYear":null,"lunarMonth":-6,"lunarDay":30,)"
                       R"("repeatType":"NONE","repeatInterval":1,)" + tail;
        // Title and description are sent untrimmed, so two spaces and one space go out as typed,
        // and the chosen category 6 replaces the default 1.
        QTest::newRow("text as typed: spaces, one-space description") << Script([](EventForm &f) {
            f.setTitle(QStringLiteral("  "));
            f.setDescription(QStringLiteral(" "));
            f.setSelectedCategory(6);
        }) << false
            << QByteArray(R"({"title":"  ","description":" ","category":6,)"
                          R"("solarYear":2026,"solarMonth":3,"solarDay":8,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)"
                          R"("repeatType":"NONE","repeatInterval":1,)") + tail;
        // Each new reminder starts with sms only. Reminder 1 gains wechat, giving sms 1 and wechat
        // 1; reminder 2 gains email and loses sms. Flags are 0/1 integers in the fixed order
        // email, sms, voice, wechat, appPush. Reminder 2's days go from 0 to 1, and its time is
        // written as "07:05" with two digits each.
        QTest::newRow("reminders: flags as numbers in fixed order") << Script([](EventForm &f) {
            f.addReminderConfig();
            f.addReminderConfig();
            f.toggleChannel(1, QStringLiteral("wechat"));
            f.toggleChannel(2, QStringLiteral("email"));
            f.toggleChannel(2, QStringLiteral("sms"));
            f.incrementReminderDays(2);
            f.setReminderTime(2, 7, 5);
        }) << false
            << kHead + R"("solarYear":2026,"solarMonth":3,"solarDay":8,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)"
                       R"("repeatType":"NONE","repeatInterval":1,"status":"ACTIVE","userId":7,"reminderConfigs":[)"
                       R"({"reminderDays":0,"reminderTime":"09:00","reminderOrder":1,"sendEmail":0,"sendSms":1,"sendVoice":0,"sendWechat":1,"sendAppPush":0},)"
                       R"({"reminderDays":1,"reminderTime":"07:05","reminderOrder":2,"sendEmail":1,"sendSms":0,"sendVoice":0,"sendWechat":0,"sendAppPush":0}],)"
                       R"("customDataList":[]})";
        // Three custom entries: entry 1 has only a key, entry 2 has both key and value, entry 3
        // has only a value. Only entry 2 is complete.
        const Script customs = [](EventForm &f) {
            for (int i = 0; i < 3; ++i)
                f.addCustomField();
            f.updateCustomField(1, QStringLiteral("key"), QStringLiteral("地点"));
            f.updateCustomField(2, QStringLiteral("key"), QStringLiteral("礼物"));
            f.updateCustomField(2, QStringLiteral("value"), QStringLiteral("花"));
            f.updateCustomField(3, QStringLiteral("value"), QStringLiteral("无名"));
        };
        // Only the entry with both key and value is sent. dataOrder counts sent entries, so form
        // entry 2 goes out with order 0.
        QTest::newRow("custom entries: half-filled ones stay home, order counts sent ones") << customs << false
            << kHead + R"("solarYear":2026,"solarMonth":3,"solarDay":8,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)"
                       R"("repeatType":"NONE","repeatInterval":1,"status":"ACTIVE","userId":7,"reminderConfigs":[],)"
                       R"("customDataList":[{"dataKey":"礼物","dataValue":"花","dataOrder":0,"dataType":"text"}]})";
        // The same script with update true adds isNew true to each sent entry and appends
        // deleteOldCustomFields true as the last key.
        QTest::newRow("update: isNew on every entry, deleteOldCustomFields last") << customs << true
            << kHead + R"("solarYear":2026,"solarMonth":3,"solarDay":8,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)"
                       R"("repeatType":"NONE","repeatInterval":1,"status":"ACTIVE","userId":7,"reminderConfigs":[],)"
                       R"("customDataList":[{"dataKey":"礼物","dataValue":"花","dataOrder":0,"dataType":"text","isNew":true}],)"
                       R"("deleteOldCustomFields":true})";
    }

    // The form comes from AddForm so the title matches kHead, and 7 is the userId the expected
    // bodies carry.
    void saveBody()
    {
        QFETCH(Script, script);
        QFETCH(bool, update);
        QFETCH(QByteArray, expected);
        AddForm add;
        script(add.form);
        QCOMPARE(jsonBytes(add.form.saveBody(7, update)), expected);
    }

    // The error column holds the message validate() must produce, or stays empty for a valid
    // title. The counter column holds the text expected beside the field.
    void titleValidation_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("error"); // empty when valid
        QTest::addColumn<QString>("counter");
        const QString tooLong = QStringLiteral("事件标题不能超过100个字符");
        const QString emoji = QStringLiteral("🎂");
        // An empty title fails with the required-title message. The spaces row below passes, so
        // the title is not trimmed before this check.
        QTest::newRow("empty") << QString() << "请输入事件标题" << "";
        QTest::newRow("spaces") << QStringLiteral("   ") << "" << "";
        QTest::newRow("text") << QStringLiteral("生日") << "" << "";
        // The counter appears from 90 characters: 89 shows nothing, 90 shows "90 / 100".
        QTest::newRow("89 characters: no counter yet") << QString(89, u'字') << "" << "";
        QTest::newRow("90 characters: counter") << QString(90, u'字') << "" << "90 / 100";
        QTest::newRow("100 characters") << QString(100, u'字') << "" << "100 / 100";
        // At 101 characters the too-long message is expected, and the counter keeps counting past
        // the limit.
        QTest::newRow("101 characters") << QString(101, u'a') << tooLong << "101 / 100";
        // Each emoji takes two UTF-16 units, so QString::size would be 200. Expecting "100 / 100"
        // with no error means the form counts code points, not QString units.
        QTest::newRow("100 emoji count as 100") << emoji.repeated(100) << "" << "100 / 100";
        QTest::newRow("pasted 500") << QString(500, u'x') << tooLong << "500 / 100";
    }

    // titleCounter and titleTooLong must hold as soon as the title is set. titleError is empty
    // until validate() runs, and validate() returns true exactly when no message is set.
    void titleValidation()
    {
        QFETCH(QString, title);
        QFETCH(QString, error);
        QFETCH(QString, counter);
        EventForm form;
        form.setTitle(title);
        QVERIFY(form.titleError().isEmpty()); // nothing shown before a save attempt
        QCOMPARE(form.titleCounter(), counter);
        // The too-long flag is derived from the row: it must be true only on rows whose expected
        // error is the length message.
        QCOMPARE(form.titleTooLong(), error == QStringLiteral("事件标题不能超过100个字符"));
        QCOMPARE(form.validate(), error.isEmpty());
        QCOMPARE(form.titleError(), error);
    }

    // The reference backend's limits, kept by the steppers and said at the field.
    void limitsAtTheField_data()
    {
        // The notes column joins three messages with '|': the reminder-count note, the first
        // reminder's days note, and the interval note. "||" means none is shown.
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("reminders");
        QTest::addColumn<int>("days"); // of the first reminder
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("notes"); // reminders | days | interval

        // 364 days and interval 998 sit one below the limits, so every note stays empty.
        QTest::newRow("below every limit") << Script([](EventForm &f) {
            f.addReminderConfig();
            f.updateReminderConfig(1, QStringLiteral("reminderDays"), 364);
            f.chooseRepeat(QStringLiteral("CUSTOM"));
            // setRepeat sets type, interval and unit in one call, bypassing the stepper.
            f.setRepeat(QStringLiteral("CUSTOM"), 998, QStringLiteral("DAYS"));
        }) << 1 << 364 << 998 << "||";
        // The eleventh add is refused, the count stays 10, and the reminder note appears. The
        // first reminder keeps its default of 0 days.
        QTest::newRow("an eleventh reminder is not added") << Script([](EventForm &f) {
            for (int i = 0; i < 11; ++i)
                f.addReminderConfig();
        }) << 10 << 0 << 0 << "每个事件最多10个提醒||";
        // Removing the tenth reminder clears the note, and canAddReminder turns true again.
        QTest::newRow("one removed at ten: adding works again") << Script([](EventForm &f) {
            for (int i = 0; i < 10; ++i)
                f.addReminderConfig();
            f.removeReminderConfig(10);
        }) << 9 << 0 << 0 << "||";
        // 364 + 1 reaches 365. The second increment is refused and sets the days note on that
        // reminder's row.
        QTest::newRow("days stop at 365") << Script([](EventForm &f) {
            f.addReminderConfig();
            f.updateReminderConfig(1, QStringLiteral("reminderDays"), 364);
            f.incrementReminderDays(1);
            f.incrementReminderDays(1);
        }) << 1 << 365 << 0 << "|提前天数应在0-365之间|";
        // 998 + 1 reaches 999. The second increment is refused and sets the interval note. No
        // reminder exists, so the reminder column is 0.
        QTest::newRow("interval stops at 999") << Script([](EventForm &f) {
            f.setRepeat(QStringLiteral("CUSTOM"), 998, QStringLiteral("DAYS"));
            f.incrementInterval();
            f.incrementInterval();
        }) << 0 << 0 << 999 << "||重复间隔应在0-999之间";
    }

    // The days value and days note are read only when a reminder exists, because entries().first()
    // and index 0 need a row. canAddReminder must be true only below ten.
    void limitsAtTheField()
    {
        QFETCH(Script, script);
        QFETCH(int, reminders);
        QFETCH(int, days);
        QFETCH(int, interval);
        QFETCH(QString, notes);
        EventForm form;
        script(form);
        QCOMPARE(form.reminders()->count(), reminders);
        // The days note is read through the model, so it has to be exposed per row under
        // DaysNoteRole, not as a form property.
        const QModelIndex first = form.reminders()->index(0);
        QCOMPARE(reminders ? form.reminders()->entries().first().reminderDays : 0, days);
        QCOMPARE(form.repeatInterval(), interval);
        QCOMPARE(form.canAddReminder(), reminders < 10);
        const QString daysNote = reminders ? form.reminders()->data(first, ReminderEntryModel::DaysNoteRole).toString() : QString();
        QCOMPARE(QStringList({form.reminderNote(), daysNote, form.intervalNote()}).join(QLatin1Char('|')), notes);
    }

    // The expected column holds type, interval and unit separated by spaces.
    void repeatControl_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("expected"); // type interval unit

        // A new form has interval 1, as the untouched save body shows, so choosing CUSTOM keeps 1.
        // The unit starts as DAYS.
        QTest::newRow("custom from a new form keeps 1") << Script([](EventForm &f) { f.chooseRepeat(QStringLiteral("CUSTOM")); })
                                                        << "CUSTOM 1 DAYS";
        // Custom goes from 1 to 3 with two increments, then the WEEKLY preset sets the interval to
        // 0 and the unit to WEEKS.
        QTest::newRow("weekly after custom 3 gives 0, custom again 1") << Script([](EventForm &f) {
            f.chooseRepeat(QStringLiteral("CUSTOM"));
            f.incrementInterval();
            f.incrementInterval();
            f.chooseRepeat(QStringLiteral("WEEKLY"));
        }) << "WEEKLY 0 WEEKS";
        // MONTHLY leaves interval 0. Choosing CUSTOM raises it to 1 and keeps the MONTHS unit the
        // preset set.
        QTest::newRow("custom after a preset shows 1") << Script([](EventForm &f) {
            f.chooseRepeat(QStringLiteral("MONTHLY"));
            f.chooseRepeat(QStringLiteral("CUSTOM"));
        }) << "CUSTOM 1 MONTHS";
        // The minus stepper does not go below 1 in custom mode.
        QTest::newRow("minus stops at 1") << Script([](EventForm &f) {
            f.chooseRepeat(QStringLiteral("CUSTOM"));
            f.decrementInterval();
        }) << "CUSTOM 1 DAYS";
        // Unit index 3 gives YEARS, so the unit list holds YEARS in its fourth place. The interval
        // is 2 after one increment.
        QTest::newRow("plus and unit") << Script([](EventForm &f) {
            f.chooseRepeat(QStringLiteral("CUSTOM"));
            f.incrementInterval();
            f.chooseUnitIndex(3);
        }) << "CUSTOM 2 YEARS";
        // Choosing NONE resets the interval to 0 and the unit to DAYS, whatever the preset before
        // it set.
        QTest::newRow("none resets to 0 days") << Script([](EventForm &f) {
            f.chooseRepeat(QStringLiteral("YEARLY"));
            f.chooseRepeat(QStringLiteral("NONE"));
        }) << "NONE 0 DAYS";
        // An option outside the known list changes nothing, so the new form's NONE 1 DAYS stays.
        QTest::newRow("unknown option ignored") << Script([](EventForm &f) { f.chooseRepeat(QStringLiteral("HOURLY")); })
                                                << "NONE 1 DAYS";
    }

    // The check uses AddForm, so the starting state is that of a new event.
    void repeatControl()
    {
        QFETCH(Script, script);
        QFETCH(QString, expected);
        AddForm add;
        script(add.form);
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(add.form.repeatType()).arg(add.form.repeatInterval()).arg(add.form.repeatUnit()),
                 expected);
    }

    // The rows check ids, reminder order numbers and the text of custom entries after adds,
    // removes and edits.
    void entryLists_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("reminders"); // id:order:days:time:channels
        QTest::addColumn<QString>("customs");   // id:key=value

        // New reminders get ids 1 and 2, order equal to position, 0 days, 09:00 and sms only. A
        // new custom entry has an empty key and value.
        QTest::newRow("added entries") << Script([](EventForm &f) {
            f.addReminderConfig();
            f.addReminderConfig();
            f.addCustomField();
        }) << "1:1:0:09:00:sms 2:2:0:09:00:sms" << "1:=";
        // After id 1 is removed, ids 2 and 3 keep their ids, and their orders are renumbered to 1
        // and 2. The next add takes id 4, one above the highest id in use.
        QTest::newRow("first of three removed: orders renumbered, new id above all") << Script([](EventForm &f) {
            for (int i = 0; i < 3; ++i)
                f.addReminderConfig();
            f.removeReminderConfig(1);
            f.addReminderConfig();
        }) << "2:1:0:09:00:sms 3:2:0:09:00:sms 4:3:0:09:00:sms" << "";
        // With ids 1 and 2, removing 2 leaves a top id of 1, so the next add gets 2 again. New ids
        // come from the current maximum, not from a running counter.
        QTest::newRow("last removed: next id reuses nothing below the top") << Script([](EventForm &f) {
            f.addReminderConfig();
            f.addReminderConfig();
            f.removeReminderConfig(2);
            f.addReminderConfig();
        }) << "1:1:0:09:00:sms 2:2:0:09:00:sms" << "";
        // Days go 0, stay 0 on minus, rise to 1 and 2, then drop to 1.
        QTest::newRow("days: minus stops at 0") << Script([](EventForm &f) {
            f.addReminderConfig();
            f.decrementReminderDays(1);
            f.incrementReminderDays(1);
            f.incrementReminderDays(1);
            f.decrementReminderDays(1);
        }) << "1:1:1:09:00:sms" << "";
        // Id 9 does not exist; "colour" is not a reminder field; custom fields take "key" and
        // "value", not "dataKey". None of these calls may alter the entries.
        QTest::newRow("unknown id or key changes nothing") << Script([](EventForm &f) {
            f.addReminderConfig();
            f.addCustomField();
            f.updateReminderConfig(9, QStringLiteral("reminderDays"), 3);
            f.updateReminderConfig(1, QStringLiteral("colour"), 3);
            f.updateCustomField(9, QStringLiteral("key"), QStringLiteral("x"));
            f.updateCustomField(1, QStringLiteral("dataKey"), QStringLiteral("x"));
            f.toggleChannel(9, QStringLiteral("voice"));
        }) << "1:1:0:09:00:sms" << "1:=";
        // Removing entry 1 leaves 2 and 3 with their texts, so text is tied to the id, not the
        // position. The new entry takes id 4.
        QTest::newRow("custom text stays with its entry when another is removed") << Script([](EventForm &f) {
            f.addCustomField();
            f.addCustomField();
            f.addCustomField();
            f.updateCustomField(2, QStringLiteral("key"), QStringLiteral("b"));
            f.updateCustomField(3, QStringLiteral("value"), QStringLiteral("c"));
            f.removeCustomField(1);
            f.addCustomField();
        }) << "" << "2:b= 3:=c 4:=";
    }

    // Besides the texts, the model's rowCount must match the entry list after every edit, so adds
    // and removes have to notify the model.
    void entryLists()
    {
        QFETCH(Script, script);
        QFETCH(QString, reminders);
        QFETCH(QString, customs);
        EventForm form;
        script(form);
        QCOMPARE(reminderText(form), reminders);
        QCOMPARE(customText(form), customs);
        QCOMPARE(form.reminders()->rowCount(), int(form.reminders()->entries().size()));
    }

    // Each reminder starts with sms only, so every row begins from "sms" on reminder 1.
    void channelToggle_data()
    {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("channels");
        QTest::newRow("add wechat") << QStringList{"wechat"} << "sms+wechat";
        // Tapping the only active channel leaves it on, so a reminder never ends with no channel.
        QTest::newRow("only sms, tapped: stays sms") << QStringList{"sms"} << "sms";
        // sms goes to sms+email, then email alone. Tapping email would leave nothing, and the
        // result falls back to sms.
        QTest::newRow("only email, tapped: sms") << QStringList{"email", "sms", "email"} << "sms";
        // Adding voice gives sms+voice, and removing sms leaves voice.
        QTest::newRow("remove one of two") << QStringList{"voice", "sms"} << "voice";
        // Channels are kept in tap order after the starting sms, not in a fixed order.
        QTest::newRow("all four in tap order") << QStringList{"email", "voice", "wechat"} << "sms+email+voice+wechat";
    }

    // The only reminder added has id 1, which is the id every tap targets.
    void channelToggle()
    {
        QFETCH(QStringList, taps);
        QFETCH(QString, channels);
        EventForm form;
        form.addReminderConfig();
        for (const QString &t : taps)
            form.toggleChannel(1, t);
        QCOMPARE(form.reminders()->find(1)->notificationTypes.join(QLatin1Char('+')), channels);
    }

    // timeOf turns a stored "h:m" time into an hour/minute map. Any text it cannot read gives an
    // empty map.
    void timeOf_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QVariantMap>("expected");
        const auto hm = [](int h, int m) { return QVariantMap{{"hour", h}, {"minute", m}}; };
        QTest::newRow("two digits") << "07:05" << hm(7, 5);
        QTest::newRow("one digit") << "7:5" << hm(7, 5);
        // Only the first two fields are read, so the seconds are dropped.
        QTest::newRow("seconds ignored") << "21:30:59" << hm(21, 30);
        // Each failing row has no colon, a non-numeric part, or an empty minute.
        QTest::newRow("no colon") << "0900" << QVariantMap();
        QTest::newRow("words") << "早上:八点" << QVariantMap();
        QTest::newRow("empty minute") << "09:" << QVariantMap();
    }

    // The time is stored through the generic update with key "reminderTime" exactly as given;
    // timeOf parses it on demand.
    void timeOf()
    {
        QFETCH(QString, time);
        QFETCH(QVariantMap, expected);
        EventForm form;
        form.addReminderConfig();
        form.updateReminderConfig(1, QStringLiteral("reminderTime"), time);
        QCOMPARE(form.timeOf(1), expected);
    }

    // The state column holds date type, date text, repeat type, interval, unit and category.
    void initializeFormData_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("state");     // dateType dateText repeat interval unit category
        QTest::addColumn<QString>("reminders"); // id:order:days:time:channels
        QTest::addColumn<QString>("customs");

        // Without a year the date text omits it. Repeat fields missing from the event open as NONE
        // 0 DAYS, and the category defaults to 1.
        QTest::newRow("solar without year") << QByteArray(R"({"id":1,"title":"a","solarMonth":8,"solarDay":15})")
                                            << "solar 8月15日 NONE 0 DAYS 1" << "" << "";
        // With no year held, 29 February is kept as is rather than rolled to 1 March, as it would
        // be in 2026.
        QTest::newRow("29 February without year survives a common year")
            << QByteArray(R"({"id":1,"solarMonth":2,"solarDay":29})") << "solar 2月29日 NONE 0 DAYS 1" << "" << "";
        // The lunar fields alone select lunar, and the event's category 3 is kept.
        QTest::newRow("lunar only") << QByteArray(R"({"id":1,"lunarYear":2025,"lunarMonth":8,"lunarDay":15,"category":3})")
                                    << "lunar 2025年8月15日 NONE 0 DAYS 3" << "" << "";
        // The lunar 30th of the second month is not checked against any year, because none is
        // held.
        QTest::newRow("lunar 30th of the second month kept")
            << QByteArray(R"({"id":1,"lunarMonth":2,"lunarDay":30})") << "lunar 2月30日 NONE 0 DAYS 1" << "" << "";
        // A month of -6 is shown as the leap sixth month.
        QTest::newRow("lunar leap month kept") << QByteArray(R"({"id":1,"lunarYear":2025,"lunarMonth":-6,"lunarDay":1})")
                                               << "lunar 2025年闰6月1日 NONE 0 DAYS 1" << "" << "";
        // When both calendars are filled, the solar fields are used and the lunar ones dropped.
        QTest::newRow("both calendars: solar wins")
            << QByteArray(R"({"id":1,"solarYear":2024,"solarMonth":1,"solarDay":2,"lunarYear":2023,"lunarMonth":11,"lunarDay":21})")
            << "solar 2024年1月2日 NONE 0 DAYS 1" << "" << "";
        // With no date fields, the form opens as lunar with month 3 and day 8 of the pinned date
        // and no year.
        QTest::newRow("no date at all: lunar today") << QByteArray(R"({"id":1})") << "lunar 3月8日 NONE 0 DAYS 1" << "" << "";
        // WEEKLY with a nonzero interval reopens as CUSTOM with the WEEKS unit, mirroring how a
        // custom repeat is saved.
        QTest::newRow("weekly 2 opens as custom weeks")
            << QByteArray(R"({"id":1,"solarMonth":1,"solarDay":1,"repeatType":"WEEKLY","repeatInterval":2})")
            << "solar 1月1日 CUSTOM 2 WEEKS 1" << "" << "";
        // WEEKLY with interval 0 reopens as the preset.
        QTest::newRow("weekly 0 opens as weekly")
            << QByteArray(R"({"id":1,"solarMonth":1,"solarDay":1,"repeatType":"WEEKLY","repeatInterval":0})")
            << "solar 1月1日 WEEKLY 0 WEEKS 1" << "" << "";
        // NONE keeps the stored interval 1 rather than resetting it to 0.
        QTest::newRow("none with interval 1 stays none")
            << QByteArray(R"({"id":1,"solarMonth":1,"solarDay":1,"repeatType":"NONE","repeatInterval":1})")
            << "solar 1月1日 NONE 1 DAYS 1" << "" << "";
        // CUSTOM with no interval opens with 0, not the stepper minimum of 1.
        QTest::newRow("custom 0 shows 0") << QByteArray(R"({"id":1,"solarMonth":1,"solarDay":1,"repeatType":"CUSTOM"})")
                                          << "solar 1月1日 CUSTOM 0 DAYS 1" << "" << "";
        // An interval with no type opens as CUSTOM DAYS.
        QTest::newRow("interval without type: custom days")
            << QByteArray(R"({"id":1,"solarMonth":1,"solarDay":1,"repeatInterval":3})") << "solar 1月1日 CUSTOM 3 DAYS 1" << ""
            << "";
        // Category 9 is kept even though no such category exists in the table.
        QTest::newRow("category outside the table kept") << QByteArray(R"({"id":1,"solarMonth":1,"solarDay":1,"category":9})")
                                                         << "solar 1月1日 NONE 0 DAYS 9" << "" << "";
        // Entry 40 has flags set, so its type is ignored. Entry 41 has every flag at 0, so its
        // type gives voice. Entry 3 ends with sms only. Entry 4 maps its three flags in the order
        // sms, email, voice. Entries without ids take their position, 3 and 4. A missing order,
        // day count or time becomes 1, 0 and 09:00.
        QTest::newRow("channels: flags, then type, then sms")
            << QByteArray(R"({"id":1,"solarMonth":1,"solarDay":1,"reminderConfigs":[)"
                          R"({"id":40,"reminderDays":2,"reminderTime":"08:30","reminderOrder":1,"sendSms":1,"sendWechat":1,"type":"voice"},)"
                          R"({"id":41,"sendSms":0,"sendEmail":0,"sendVoice":0,"sendWechat":0,"type":"voice"},)"
                          R"({"type":"app","sendSms":2},)"
                          R"({"sendEmail":1,"sendVoice":1,"sendSms":1}]})")
            << "solar 1月1日 NONE 0 DAYS 1" << "40:1:2:08:30:sms+wechat 41:1:0:09:00:voice 3:1:0:09:00:sms 4:1:0:09:00:sms+email+voice"
            << "";
        // Custom entries are renumbered 1, 2, 3 by position, ignoring the server id 88. A missing
        // text becomes empty, and the number 5 becomes the text "5".
        QTest::newRow("custom entries by position, absent texts empty")
            << QByteArray(R"({"id":1,"solarMonth":1,"solarDay":1,"customDataList":[)"
                          R"({"id":88,"dataKey":"地点","dataValue":"北京"},{"dataKey":"备注"},{"dataValue":5}]})")
            << "solar 1月1日 NONE 0 DAYS 1" << "" << "1:地点=北京 2:备注= 3:=5";
    }

    // The event goes through JSON parsing and the edit screen, so the whole load path is tested,
    // not just the form.
    void initializeFormData()
    {
        QFETCH(QByteArray, event);
        QFETCH(QString, state);
        QFETCH(QString, reminders);
        QFETCH(QString, customs);
        EditEventScreenState screen;
        screen.setEvent(Event::fromJson(Json::parse(event.toStdString())));
        const EventForm &f = *screen.form();
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(f.dateType(), f.dateText(), f.repeatType())
                     .arg(f.repeatInterval())
                     .arg(f.repeatUnit())
                     .arg(f.selectedCategory()),
                 state);
        QCOMPARE(reminderText(f), reminders);
        QCOMPARE(customText(f), customs);
    }

    // Only the date keys differ between rows, so each row supplies that slice of the save body.
    void editedEventSavesUnchanged_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QByteArray>("dateKeys");
        // A no-year lunar 30th of the second month must save with a null year and day 30 intact.
        QTest::newRow("lunar 30th of the second month")
            << QByteArray(R"({"id":5,"title":"t","lunarMonth":2,"lunarDay":30,"repeatType":"YEARLY"})")
            << QByteArray(R"("solarYear":null,"solarMonth":null,"solarDay":null,"lunarYear":null,"lunarMonth":2,"lunarDay":30,)");
        QTest::newRow("leap sixth month with year")
            << QByteArray(R"({"id":5,"title":"t","lunarYear":2025,"lunarMonth":-6,"lunarDay":29,"repeatType":"YEARLY"})")
            << QByteArray(R"("solarYear":null,"solarMonth":null,"solarDay":null,"lunarYear":2025,"lunarMonth":-6,"lunarDay":29,)");
        // Solar wins on load, so the lunar values are dropped on save; 29 February 2024 is a real
        // date and stays.
        QTest::newRow("both calendars: lunar keys null")
            << QByteArray(R"({"id":5,"title":"t","solarYear":2024,"solarMonth":2,"solarDay":29,"lunarMonth":1,"lunarDay":20,"repeatType":"YEARLY"})")
            << QByteArray(R"("solarYear":2024,"solarMonth":2,"solarDay":29,"lunarYear":null,"lunarMonth":null,"lunarDay":null,)");
    }

    // An update save with no custom entries still ends with deleteOldCustomFields true. A YEARLY
    // event without an interval goes out with interval 0.
    void editedEventSavesUnchanged()
    {
        QFETCH(QByteArray, event);
        QFETCH(QByteArray, dateKeys);
        EditEventScreenState screen;
        screen.setEvent(Event::fromJson(Json::parse(event.toStdString())));
        // Opening the picker and confirming at once changes nothing either.
        screen.form()->applyDatePicker(screen.form()->createDatePicker());
        // Unchanged bytes after the round trip show that creating and applying the picker must not
        // move or normalize a stored date.
        QCOMPARE(jsonBytes(screen.form()->saveBody(7, true)),
                 QByteArray(R"({"title":"t","description":null,"category":1,)") + dateKeys
                     + R"("repeatType":"YEARLY","repeatInterval":0,"status":"ACTIVE","userId":7,"reminderConfigs":[],)"
                       R"("customDataList":[],"deleteOldCustomFields":true})");
    }

    // Rows start on Monday, 0 marks a blank cell, and no all-blank row is added, so a month can
    // take four, five or six rows.
    void calendarGrid_data()
    {
        QTest::addColumn<std::optional<int>>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<Rows>("rows");
        // January 2024 starts on a Monday, so the grid has no leading blanks and only the last row
        // is padded.
        QTest::newRow("starts on Monday: no blanks (2024-01)") << std::optional<int>(2024) << 1
            << Rows{{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14}, {15, 16, 17, 18, 19, 20, 21},
                    {22, 23, 24, 25, 26, 27, 28}, {29, 30, 31, 0, 0, 0, 0}};
        // February 2027 starts on a Monday and has 28 days, so it fills exactly four rows with no
        // padding.
        QTest::newRow("common February from Monday: exactly four rows (2027-02)") << std::optional<int>(2027) << 2
            << Rows{{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14}, {15, 16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 26, 27, 28}};
        // Starting on Thursday leaves three blanks, and the 29th lands in a fifth row padded with
        // three blanks.
        QTest::newRow("leap February (2024-02, from Thursday)") << std::optional<int>(2024) << 2
            << Rows{{0, 0, 0, 1, 2, 3, 4}, {5, 6, 7, 8, 9, 10, 11}, {12, 13, 14, 15, 16, 17, 18},
                    {19, 20, 21, 22, 23, 24, 25}, {26, 27, 28, 29, 0, 0, 0}};
        // Starting on Saturday leaves five blanks, so the 31st spills into a sixth row.
        QTest::newRow("six rows (2026-08, from Saturday)") << std::optional<int>(2026) << 8
            << Rows{{0, 0, 0, 0, 0, 1, 2}, {3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16},
                    {17, 18, 19, 20, 21, 22, 23}, {24, 25, 26, 27, 28, 29, 30}, {31, 0, 0, 0, 0, 0, 0}};
        // With no year, the pinned year 2026 is used: February starts on a Sunday after six blanks
        // and has 28 days.
        QTest::newRow("no year: the current year's February (2026, common)") << std::optional<int>() << 2
            << Rows{{0, 0, 0, 0, 0, 0, 1}, {2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15},
                    {16, 17, 18, 19, 20, 21, 22}, {23, 24, 25, 26, 27, 28, 0}};
    }

    // The grid comes from a static function, so it depends only on the year and month passed in
    // and the clock.
    void calendarGrid()
    {
        QFETCH(std::optional<int>, year);
        QFETCH(int, month);
        QFETCH(Rows, rows);
        QCOMPARE(DatePickerState::generateCalendarGrid(year, month), rows);
    }

    // Each row sets a date on the form, runs picker actions, applies the picker as the confirm
    // button would, and checks the date text.
    void pickerResult_data()
    {
        QTest::addColumn<bool>("lunar");
        QTest::addColumn<QString>("start"); // y-m-d, year held
        QTest::addColumn<bool>("hasYear");
        QTest::addColumn<PickerActions>("actions");
        QTest::addColumn<QString>("expected"); // date text after 确定

        using A = PickerActions;
        // Changing the month without tapping a day commits nothing, so the result stays on 3
        // March.
        QTest::newRow("month changed, no tap: month and day stay") << false << "2025-3-8" << true
            << A([](DatePickerState &p) { p.chooseMonth(7); }) << "2025年3月8日";
        // A year choice is committed on its own and carries the held month and day into that year.
        QTest::newRow("year chosen, no tap: old day in that year") << false << "2025-3-8" << true
            << A([](DatePickerState &p) { p.chooseYear(2030); }) << "2030年3月8日";
        // 29 February does not exist in 2023, so it rolls forward to 1 March.
        QTest::newRow("29 February 2024 to 2023 rolls to 1 March") << false << "2024-2-29" << true
            << A([](DatePickerState &p) { p.chooseYear(2023); }) << "2023年3月1日";
        // Index 0 of the year list is the no-year choice, as the year-free result shows; the
        // tapped month and day are then kept.
        QTest::newRow("no year, a tap: month and day only") << false << "2025-3-8" << true
            << A([](DatePickerState &p) {
                   p.chooseYearIndex(0);
                   p.chooseMonth(8);
                   p.tapDay(15);
               })
            << "8月15日";
        // February 2025 has no 30th, so the tap is ignored and the month change is not committed
        // either.
        QTest::newRow("a day past the month is not offered") << false << "2025-3-8" << true
            << A([](DatePickerState &p) {
                   p.chooseMonth(2);
                   p.tapDay(30);
               })
            << "2025年3月8日";
        // From the 30th, +1 gives 31. +7 would leave March, so the cursor stays on 31.
        QTest::newRow("arrow keys stay inside the month") << false << "2025-3-30" << true
            << A([](DatePickerState &p) {
                   p.moveDay(1);
                   p.moveDay(7);
               })
            << "2025年3月31日";
        // Without a year, a leap month and its 30th are accepted as chosen.
        QTest::newRow("lunar: leap month chosen and 30th tapped without year") << true << "2025-6-1" << false
            << A([](DatePickerState &p) {
                   p.chooseMonth(-6);
                   p.tapDay(30);
               })
            << "闰6月30日";
        // The month is picked by its label through monthLabels, so the test needs that label in
        // the no-year list; the expected text shows it maps to leap month 11.
        QTest::newRow("lunar: without a year a leap month no nearby year has, by its label") << true << "2026-6-1" << false
            << A([](DatePickerState &p) {
                   p.chooseMonthIndex(int(p.monthLabels().indexOf(QStringLiteral("闰冬月"))));
                   p.tapDay(30);
               })
            << "闰11月30日";
        // The start "2025--6-10" splits at the first and last dash into 2025, -6 and 10, giving
        // the leap sixth month. 2026 lacks that leap month, so the result is ordinary month 6.
        QTest::newRow("lunar: year lacking the leap month rolls to the ordinary one") << true << "2025--6-10" << true
            << A([](DatePickerState &p) { p.chooseYear(2026); }) << "2026年6月10日";
        // The second lunar month of 2026 has only 29 days, as lunarPreview shows, so the 30th
        // rolls into the first day of the third month.
        QTest::newRow("lunar: 30th in a year with a short month rolls into the next") << true << "2027-2-30" << true
            << A([](DatePickerState &p) { p.chooseYear(2026); }) << "2026年3月1日";
    }

    // The year, month and day come from the start text so one string can carry a negative month.
    void pickerResult()
    {
        QFETCH(bool, lunar);
        QFETCH(QString, start);
        QFETCH(bool, hasYear);
        QFETCH(PickerActions, actions);
        QFETCH(QString, expected);
        EventForm form;
        form.setDateType(lunar ? QStringLiteral("lunar") : QStringLiteral("solar"));
        // For "2025--6-10", sep is 4 and sep2 is 7, so mid(5, 2) reads "-6".
        const int sep = int(start.indexOf(QLatin1Char('-')));
        const int sep2 = int(start.lastIndexOf(QLatin1Char('-')));
        form.setDate({start.left(sep).toInt(), start.mid(sep + 1, sep2 - sep - 1).toInt(), start.mid(sep2 + 1).toInt()},
                     hasYear);
        // The picker is created from the form's current date, and applyDatePicker writes its
        // choice back as the confirm button would.
        DatePickerState *picker = form.createDatePicker();
        actions(*picker);
        form.applyDatePicker(picker);
        QCOMPARE(form.dateText(), expected);
    }

    // The marked column lists selected days, today's day, the number of non-blank days and the
    // number of month labels.
    void pickerCells_data()
    {
        QTest::addColumn<bool>("lunar");
        QTest::addColumn<PickerActions>("actions");
        QTest::addColumn<QString>("marked"); // selected days, today's day, day count, months

        using A = PickerActions;
        // The pinned date is 8 March, so day 8 is both selected and today. March has 31 days, and
        // the solar list holds 12 months.
        QTest::newRow("solar: today and the selected day") << false << A([](DatePickerState &) {}) << "s8 t8 n31 m12";
        // In April nothing is selected or marked as today, because both belong to March, and the
        // grid shows 30 days.
        QTest::newRow("solar: another month selects nothing") << false << A([](DatePickerState &p) { p.chooseMonth(4); })
                                                               << "s t n30 m12";
        // After the no-year choice and a tap on 3, the selection follows the tap while today stays
        // marked on 8 in March.
        QTest::newRow("solar: no year marks the day choice") << false
            << A([](DatePickerState &p) {
                   p.chooseYearIndex(0);
                   p.tapDay(3);
               })
            << "s3 t8 n31 m12";
        // Lunar 2025 has a leap sixth month, so 13 labels are listed. That month has 29 days and
        // holds neither the selection nor today.
        QTest::newRow("lunar: 2025 lists its leap sixth month") << true
            << A([](DatePickerState &p) {
                   p.chooseYear(2025);
                   p.chooseMonth(-6);
               })
            << "s t n29 m13";
        // With no year the list offers 12 ordinary and 12 leap months, 24 labels, and each month
        // gets a 30th.
        QTest::newRow("lunar: without a year every month has a 30th, and every leap month is offered") << true
            << A([](DatePickerState &p) {
                   p.chooseYearIndex(0);
                   p.chooseMonth(2);
               })
            << "s t n30 m24";
    }

    // For lunar rows the form starts on lunar 2026-1-20, which is the pinned day in that calendar,
    // so the picker opens on it.
    void pickerCells()
    {
        QFETCH(bool, lunar);
        QFETCH(PickerActions, actions);
        QFETCH(QString, marked);
        EventForm form;
        if (lunar) {
            form.setDateType(QStringLiteral("lunar"));
            form.setDate({2026, 1, 20}, true); // today in the lunar calendar
        }
        DatePickerState *picker = form.createDatePicker();
        actions(*picker);
        QStringList selected;
        QStringList today;
        int days = 0;
        for (const int cell : picker->cells()) {
            // A cell packs the day number in its low byte, where 0 means a blank, and the
            // selection and today flags in higher bits.
            const int day = cell & 0xFF;
            if (day == 0)
                continue;
            ++days;
            if (cell & DatePickerState::kSelected)
                selected << QString::number(day);
            if (cell & DatePickerState::kToday)
                today << QString::number(day);
        }
        // The parts are built in the same format as the marked column so one comparison covers the
        // whole state.
        const QString got = QStringLiteral("s%1 t%2 n%3 m%4")
                                .arg(selected.join(QLatin1Char(',')), today.join(QLatin1Char(',')))
                                .arg(days)
                                .arg(picker->monthLabels().size());
        QCOMPARE(got, marked);
    }

    // The preview gives the solar date and weekday for a lunar date. With no year it gives the
    // next two occurrences; bad input gives a message with the warning flag set.
    void lunarPreview_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("hasYear");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warning");

        // The first day of lunar 2027 falls on 6 February 2027, a Saturday.
        QTest::newRow("new year 2027") << 2027 << 1 << 1 << true << "公历 2027年2月6日 星期六" << false;
        QTest::newRow("new year 2030") << 2030 << 1 << 1 << true << "公历 2030年2月3日 星期日" << false;
        QTest::newRow("leap sixth month of 2025") << 2025 << -6 << 10 << true << "公历 2025年8月3日 星期日" << false;
        // With a year, a 30th that the month lacks is a warning, not a silent move to the 29th.
        QTest::newRow("missing 30th with year") << 2026 << 2 << 30 << true << "农历2026年二月只有29天，请重新选择日期" << true;
        QTest::newRow("missing leap month with year") << 2026 << -6 << 1 << true << "农历2026年没有闰六月，请重新选择日期" << true;
        // Without a year the two occurrences come after the pinned date. In 2026 the second month
        // has 29 days, so the 29th is used and noted; 2027 has the 30th.
        QTest::newRow("no year: the next two, 30th moved in the short year") << 0 << 2 << 30 << false
            << "公历 2026年4月16日 星期四（农历2026年二月只有29天，按二月廿九）\n公历 2027年4月6日 星期二" << false;
        QTest::newRow("no year: leap month on the ordinary month") << 0 << -6 << 10 << false
            << "公历 2026年7月23日 星期四（农历2026年没有闰六月，按六月初十）\n"
               "公历 2027年7月13日 星期二（农历2027年没有闰六月，按六月初十）"
            << false;
        // The twelfth lunar month of 2026 ends in February 2027, so an occurrence can fall in the
        // next solar year.
        QTest::newRow("no year: twelfth month 30th crosses the solar year") << 0 << 12 << 30 << false
            << "公历 2027年2月5日 星期五（农历2026年腊月只有29天，按腊月廿九）\n"
               "公历 2028年1月25日 星期二（农历2027年腊月只有29天，按腊月廿九）"
            << false;
        // Day 31 never exists in a lunar month, so the message names only the day.
        QTest::newRow("no such lunar day") << 2026 << 1 << 31 << true << "农历没有31日，请重新选择日期" << true;
        // Conversion covers only 1900 to 2100, and 1850 gets the range message.
        QTest::newRow("year outside the table") << 1850 << 1 << 1 << true << "农历1850年超出换算范围（1900–2100年）" << true;
    }

    // Rows with year 0 set the date with 2026 and hasYear false. Switching the same form to solar
    // must then empty the preview.
    void lunarPreview()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(bool, hasYear);
        QFETCH(QString, text);
        QFETCH(bool, warning);
        EventForm form;
        form.setDateType(QStringLiteral("lunar"));
        form.setDate({year ? year : 2026, month, day}, hasYear);
        QCOMPARE(form.lunarPreview(), text);
        QCOMPARE(form.lunarPreviewWarning(), warning);
        form.setDateType(QStringLiteral("solar"));
        QCOMPARE(form.lunarPreview(), QString());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestEventForm)
#include "tst_event_form.moc"
