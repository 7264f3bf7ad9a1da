// Event, ReminderConfig, the category and repeat tables.
#include "event.h"
#include "failure.h"
#include "pinned_clock.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QTest>

// Registering ReminderType as a metatype lets it serve as a QTest data column and be read back
// with QFETCH in reminderType.
Q_DECLARE_METATYPE(ReminderType)

namespace {

// Shorthand so raw-string literals can be parsed without first building a std::string.
Json parse(const char *text)
{
    return Json::parse(text);
}

// The same instant goes to the pinned clock and is passed explicitly to the two-argument fromJson
// in ownedDocumentReadsTheSame, so both routes see one "now".
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 0));

} // namespace

class TestEvent : public QObject
{
    Q_OBJECT

    PinnedClock pin{kNow};

private slots:
    // With only an id, every optional member stays empty and every text is an empty string.
    // solarDate falls back to 1 January of the pinned year, and daysUntil is 0 because that date
    // is already past on 15 June.
    void onlyIdGivesDefaults()
    {
        const Event e = Event::fromJson(parse(R"({"id": 7})"));
        QCOMPARE(e.id, 7);
        QCOMPARE(e.title, QString());
        QCOMPARE(e.description, QString());
        QCOMPARE(e.reminder, QString());
        QCOMPARE(e.tag, QString());
        QVERIFY(!e.category && !e.daysDisplayText && !e.solarYear && !e.solarMonth && !e.solarDay);
        QVERIFY(!e.lunarYear && !e.lunarMonth && !e.lunarDay && !e.repeatType && !e.repeatInterval);
        QVERIFY(!e.status && !e.userId && !e.nextReminderDate && !e.createdAt && !e.updatedAt);
        QVERIFY(!e.reminderConfigs);
        QVERIFY(!e.customDataList);
        QCOMPARE(e.solarDate, QDate(2025, 1, 1));
        QCOMPARE(e.daysUntil, 0);
    }

    // Each row names the member the error message must mention. Integers must be JSON integers:
    // 12.0 and 3.0 are rejected although whole, and true is not taken as a number. Date-time
    // strings must name a real date, so 30 February fails. Entries inside reminderConfigs are
    // checked one by one, and the reported name is then the inner key, such as sendSms or
    // reminderTime.
    void rejectsWrongKinds_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("member");
        QTest::newRow("id missing") << R"({"title": "a"})" << "id";
        QTest::newRow("id null") << R"({"id": null})" << "id";
        QTest::newRow("id as text") << R"({"id": "12"})" << "id";
        QTest::newRow("id with fraction") << R"({"id": 12.5})" << "id";
        QTest::newRow("id written 12.0") << R"({"id": 12.0})" << "id";
        // 18446744073709551615 is above the largest signed 64-bit value, so it is rejected as an
        // id rather than wrapped.
        QTest::newRow("id beyond 64 bits") << R"({"id": 18446744073709551615})" << "id";
        QTest::newRow("title a number") << R"({"id": 1, "title": 3})" << "title";
        QTest::newRow("description an object") << R"({"id": 1, "description": {}})" << "description";
        QTest::newRow("tag an array") << R"({"id": 1, "tag": []})" << "tag";
        QTest::newRow("category as text") << R"({"id": 1, "category": "1"})" << "category";
        QTest::newRow("solarMonth 3.0") << R"({"id": 1, "solarMonth": 3.0})" << "solarMonth";
        QTest::newRow("lunarDay true") << R"({"id": 1, "lunarDay": true})" << "lunarDay";
        QTest::newRow("daysDisplayText a number") << R"({"id": 1, "daysDisplayText": 5})" << "daysDisplayText";
        QTest::newRow("repeatType a number") << R"({"id": 1, "repeatType": 1})" << "repeatType";
        QTest::newRow("status an object") << R"({"id": 1, "status": {"a": 1}})" << "status";
        QTest::newRow("createdAt not a date") << R"({"id": 1, "createdAt": "yesterday"})" << "createdAt";
        QTest::newRow("updatedAt 30 February") << R"({"id": 1, "updatedAt": "2025-02-30T00:00:00"})" << "updatedAt";
        QTest::newRow("nextReminderDate a number") << R"({"id": 1, "nextReminderDate": 1700000000})" << "nextReminderDate";
        QTest::newRow("reminderConfigs an object") << R"({"id": 1, "reminderConfigs": {}})" << "reminderConfigs";
        QTest::newRow("reminderConfigs of numbers") << R"({"id": 1, "reminderConfigs": [1]})" << "reminderConfigs";
        QTest::newRow("config flag as text") << R"({"id": 1, "reminderConfigs": [{"sendSms": "1"}]})" << "sendSms";
        QTest::newRow("config time a number") << R"({"id": 1, "reminderConfigs": [{"reminderTime": 900}]})" << "reminderTime";
        // customDataList must be an array of objects; an array of strings and a bare object both
        // fail.
        QTest::newRow("customDataList of texts") << R"({"id": 1, "customDataList": ["a"]})" << "customDataList";
        QTest::newRow("customDataList an object") << R"({"id": 1, "customDataList": {"dataKey": "a"}})" << "customDataList";
    }

    // Every row must throw a Failure of kind Format whose message carries both the member name and
    // the fixed phrase 数据格式错误. QFAIL runs only if fromJson returns normally.
    void rejectsWrongKinds()
    {
        QFETCH(QString, json);
        QFETCH(QString, member);
        try {
            Event::fromJson(Json::parse(json.toStdString()));
            QFAIL("parsed");
        } catch (const Failure &f) {
            QCOMPARE(f.kind(), Failure::Kind::Format);
            QVERIFY2(f.message().contains(member), qPrintable(f.message()));
            QVERIFY2(f.message().contains(QStringLiteral("数据格式错误")), qPrintable(f.message()));
        }
    }

    void rejectsNonObjects_data()
    {
        QTest::addColumn<QString>("json");
        // The top-level value must be an object; an array, a number, null and a string all throw
        // before any member is read.
        QTest::newRow("array") << "[]";
        QTest::newRow("number") << "1";
        QTest::newRow("null") << "null";
        QTest::newRow("text") << R"("event")";
    }

    void rejectsNonObjects()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(Failure, Event::fromJson(Json::parse(json.toStdString())));
    }

    // Timestamps without a zone read as plain local date-times, and the .678 fraction survives as
    // milliseconds. A trailing Z yields a UTC time spec. sendVoice null counts as off. The
    // expected custom-entry dump keeps the source key order (dataKey, dataValue, dataOrder), so
    // entries are stored as read rather than re-sorted.
    void readsAFullEvent()
    {
        const Event e = Event::fromJson(parse(R"({
            "id": 42, "title": "妈妈生日", "category": 6, "description": "买蛋糕", "reminder": "还有3天",
            "tag": "家人", "daysDisplayText": "还有 3 天", "lunarYear": 1960, "lunarMonth": 8, "lunarDay": 15,
            "repeatType": "YEARLY", "repeatInterval": 0, "status": "ACTIVE", "userId": 1000000000,
            "nextReminderDate": "2025-09-14T09:00:00", "createdAt": "2025-01-02T03:04:05.678",
            "updatedAt": "2025-01-02T03:04:05Z",
            "reminderConfigs": [{"id": 3, "eventId": 42, "reminderDays": 1, "reminderTime": "09:00",
                                 "reminderOrder": 1, "type": "sms", "sendSms": 1, "sendEmail": 0,
                                 "sendVoice": null, "sendWechat": 1}],
            "customDataList": [{"dataKey": "礼物", "dataValue": "围巾", "dataOrder": 1}]})"));
        QCOMPARE(e.title, QStringLiteral("妈妈生日"));
        QCOMPARE(e.category, 6);
        QCOMPARE(e.lunarMonth, 8);
        QCOMPARE(e.userId, 1000000000);
        QCOMPARE(e.createdAt->toDateTime(), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678)));
        QCOMPARE(e.updatedAt->toDateTime().timeSpec(), Qt::UTC);
        QCOMPARE(e.nextReminderDate->toDateTime(), QDateTime(QDate(2025, 9, 14), QTime(9, 0)));
        QCOMPARE(e.reminderConfigs->size(), 1);
        const ReminderConfig &c = e.reminderConfigs->first();
        QCOMPARE(c.reminderTime, QStringLiteral("09:00"));
        QVERIFY(c.smsOn() && !c.emailOn() && !c.voiceOn() && c.wechatOn());
        QCOMPARE(c.type, ReminderType::sms);
        QCOMPARE(e.customDataList->size(), 1);
        QCOMPARE(e.customDataList->first().dump(), R"({"dataKey":"礼物","dataValue":"围巾","dataOrder":1})");
        // No solar year: the date stands for 1 January of this year.
        QCOMPARE(e.solarDate, QDate(2025, 1, 1));
    }

    // Reading from a document the caller gives up moves the custom entries; the record is the same.
    void textsAsShown_data()
    {
        // Title and description are cleaned as they are read. U+202E is removed, and ESC and BEL
        // are dropped while the printable rest of each sequence stays. CR is dropped, so CRLF
        // becomes LF in the description, while the title loses line breaks entirely. Right-to-left
        // title text is wrapped in FSI (U+2068) and PDI (U+2069).
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("shownDescription");
        const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
        QTest::newRow("ordinary") << QStringLiteral("妈妈生日") << QStringLiteral("买蛋糕\n订餐厅") << QStringLiteral("妈妈生日")
                                  << QStringLiteral("买蛋糕\n订餐厅");
        QTest::newRow("right-to-left override") << QStringLiteral("\u202E1gpj.exe") << QStringLiteral("看\u202Eabc")
                                                << QStringLiteral("1gpj.exe") << QStringLiteral("看abc");
        QTest::newRow("escape sequences") << QStringLiteral("\x1b[31m红\x1b[0m") << QStringLiteral("\x1b]0;title\x07" "正文")
                                          << QStringLiteral("[31m红[0m") << QStringLiteral("]0;title正文");
        QTest::newRow("line breaks") << QStringLiteral("上\r\n下") << QStringLiteral("上\r\n下") << QStringLiteral("上下")
                                     << QStringLiteral("上\n下");
        // An empty description stays empty; no isolate marks are added to it.
        QTest::newRow("Arabic") << QStringLiteral("عيد ميلاد") << QString() << fsi + QStringLiteral("عيد ميلاد") + pdi << QString();
    }

    // Once, where every view reads them: cards, the detail screen and the calendar.
    void textsAsShown()
    {
        // The document is built as a Json object rather than parsed from text, so the raw control
        // characters reach fromJson without needing JSON escapes.
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, shownTitle);
        QFETCH(QString, shownDescription);
        Json json = Json::object();
        json["id"] = 1;
        json["title"] = title.toStdString();
        json["description"] = description.toStdString();
        const Event e = Event::fromJson(json);
        QCOMPARE(e.title, shownTitle);
        QCOMPARE(e.description, shownDescription);
    }

    void ownedDocumentReadsTheSame()
    {
        // One Event is read from a const document and one from a moved copy, both at kNow. Custom
        // entries, the serialised form and the title must match. The long dataValue checks that
        // moved content arrives whole.
        const Json source = parse(R"({"id": 5, "title": "t", "customDataList": [{"dataKey": "a", "dataValue": "很长的一段说明文字", "dataOrder": 2}],
                                      "reminderConfigs": [{"type": "email", "sendEmail": 1}]})");
        const Event copied = Event::fromJson(source, kNow);
        Json owned = source;
        const Event moved = Event::fromJson(std::move(owned), kNow);
        QVERIFY(moved.customDataList == copied.customDataList);
        QCOMPARE(moved.customDataList->first().dump(), R"({"dataKey":"a","dataValue":"很长的一段说明文字","dataOrder":2})");
        QCOMPARE(moved.toJson().dump(), copied.toJson().dump());
        QCOMPARE(moved.title, copied.title);
    }

    void reminderConfigsPresence_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("count"); // -1: absent
        // A missing key and an explicit null both leave reminderConfigs empty (count -1). An empty
        // array gives a present list of size 0, and an empty object is a valid config.
        QTest::newRow("missing") << R"({"id": 1})" << -1;
        QTest::newRow("null") << R"({"id": 1, "reminderConfigs": null})" << -1;
        QTest::newRow("empty array") << R"({"id": 1, "reminderConfigs": []})" << 0;
        QTest::newRow("two") << R"({"id": 1, "reminderConfigs": [{}, {"id": 2}]})" << 2;
    }

    void reminderConfigsPresence()
    {
        QFETCH(QString, json);
        QFETCH(int, count);
        const Event e = Event::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(e.reminderConfigs.has_value(), count >= 0);
        if (count >= 0)
            QCOMPARE(e.reminderConfigs->size(), count);
    }

    // Month and day outside their ranges roll over like date arithmetic. Month 13 of 2024 is
    // January 2025, month 0 is December of the year before, and month -1 of 2025 steps back once
    // more to November 2024. Day 0 is the last day of the month before: 28 February in 2025, 29
    // February in 2024. 31 April becomes 1 May.
    void solarDate_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("plain") << R"({"id":1,"solarYear":2025,"solarMonth":3,"solarDay":8})" << QDate(2025, 3, 8);
        QTest::newRow("month 13") << R"({"id":1,"solarYear":2024,"solarMonth":13,"solarDay":1})" << QDate(2025, 1, 1);
        QTest::newRow("month 0") << R"({"id":1,"solarYear":2025,"solarMonth":0,"solarDay":5})" << QDate(2024, 12, 5);
        QTest::newRow("day 0") << R"({"id":1,"solarYear":2025,"solarMonth":3,"solarDay":0})" << QDate(2025, 2, 28);
        QTest::newRow("day 0 leap year") << R"({"id":1,"solarYear":2024,"solarMonth":3,"solarDay":0})" << QDate(2024, 2, 29);
        QTest::newRow("31 April") << R"({"id":1,"solarYear":2025,"solarMonth":4,"solarDay":31})" << QDate(2025, 5, 1);
        QTest::newRow("month -1") << R"({"id":1,"solarYear":2025,"solarMonth":-1,"solarDay":1})" << QDate(2024, 11, 1);
        // If any of year, month or day is missing, or only lunar fields are present, solarDate is
        // 1 January of the pinned year. A year far beyond QDate's range gives an invalid QDate.
        QTest::newRow("no year") << R"({"id":1,"solarMonth":3,"solarDay":8})" << QDate(2025, 1, 1);
        QTest::newRow("no day") << R"({"id":1,"solarYear":2020,"solarMonth":3})" << QDate(2025, 1, 1);
        QTest::newRow("lunar only") << R"({"id":1,"lunarYear":2020,"lunarMonth":3,"lunarDay":3})" << QDate(2025, 1, 1);
        QTest::newRow("absurd year") << R"({"id":1,"solarYear":9223372036854775807,"solarMonth":1,"solarDay":1})" << QDate();
    }

    void solarDate()
    {
        QFETCH(QString, json);
        QFETCH(QDate, expected);
        QCOMPARE(Event::fromJson(Json::parse(json.toStdString())).solarDate, expected);
    }

    void daysUntil_data()
    {
        // Now is 15 June 2025, 10:00.
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("days");
        QTest::newRow("midnight tomorrow") << QDate(2025, 6, 16) << qint64(0);
        QTest::newRow("the day after") << QDate(2025, 6, 17) << qint64(1);
        QTest::newRow("five days ahead") << QDate(2025, 6, 21) << qint64(5);
        QTest::newRow("today") << QDate(2025, 6, 15) << qint64(0);
        QTest::newRow("yesterday") << QDate(2025, 6, 14) << qint64(0);
        QTest::newRow("last year") << QDate(2024, 6, 15) << qint64(0);
        QTest::newRow("a year ahead") << QDate(2026, 6, 15) << qint64(364);
    }

    void daysUntil()
    {
        QFETCH(QDate, date);
        QFETCH(qint64, days);
        // Brace initialisation keeps the year, month and day as JSON integers, which fromJson
        // requires.
        const Json json = {{"id", 1}, {"solarYear", date.year()}, {"solarMonth", date.month()}, {"solarDay", date.day()}};
        QCOMPARE(Event::fromJson(json).daysUntil, days);
    }

    // Only the exact lowercase names map to their types. Capitals, unknown words, null, an absent
    // key and non-string values all fall back to app without throwing. type is therefore the one
    // key in a config whose kind is not checked.
    void reminderType_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<ReminderType>("type");
        QTest::newRow("sms") << R"({"type": "sms"})" << ReminderType::sms;
        QTest::newRow("email") << R"({"type": "email"})" << ReminderType::email;
        QTest::newRow("voice") << R"({"type": "voice"})" << ReminderType::voice;
        QTest::newRow("wechat") << R"({"type": "wechat"})" << ReminderType::wechat;
        QTest::newRow("app") << R"({"type": "app"})" << ReminderType::app;
        QTest::newRow("capitals") << R"({"type": "WECHAT"})" << ReminderType::app;
        QTest::newRow("absent") << R"({})" << ReminderType::app;
        QTest::newRow("null") << R"({"type": null})" << ReminderType::app;
        QTest::newRow("other word") << R"({"type": "pigeon"})" << ReminderType::app;
        QTest::newRow("number") << R"({"type": 1})" << ReminderType::app;
        QTest::newRow("object") << R"({"type": {"sms": 1}})" << ReminderType::app;
    }

    void reminderType()
    {
        QFETCH(QString, json);
        QFETCH(ReminderType, type);
        QCOMPARE(ReminderConfig::fromJson(Json::parse(json.toStdString())).type, type);
    }

    // Only exactly 1 turns a flag on; 2, -1, 0, null and a missing key all read as off.
    void sendFlags_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << R"({"sendSms": 1})" << true;
        QTest::newRow("0") << R"({"sendSms": 0})" << false;
        QTest::newRow("2") << R"({"sendSms": 2})" << false;
        QTest::newRow("-1") << R"({"sendSms": -1})" << false;
        QTest::newRow("absent") << R"({})" << false;
        QTest::newRow("null") << R"({"sendSms": null})" << false;
    }

    void sendFlags()
    {
        QFETCH(QString, json);
        QFETCH(bool, on);
        QCOMPARE(ReminderConfig::fromJson(Json::parse(json.toStdString())).smsOn(), on);
    }

    // Send flags must be JSON integers, so true and 1.0 throw. Day and order counts must be
    // integers too, and a config that is not an object throws.
    void configRejects_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("flag true") << R"({"sendEmail": true})";
        QTest::newRow("flag 1.0") << R"({"sendVoice": 1.0})";
        QTest::newRow("days as text") << R"({"reminderDays": "3"})";
        QTest::newRow("order fraction") << R"({"reminderOrder": 1.5})";
        QTest::newRow("not an object") << R"([])";
    }

    void configRejects()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(Failure, ReminderConfig::fromJson(Json::parse(json.toStdString())));
    }

    // toJson writes a fixed key order whatever the input order. It writes each of its keys, with
    // null for absent values, and leaves out category, description, reminder, tag,
    // daysDisplayText, the timestamps and customDataList. Config objects keep id, eventId, days,
    // time, order and type but no send flags.
    void eventToJsonKeepsOrderAndDropsTheRest()
    {
        const Event e = Event::fromJson(parse(R"({
            "customDataList": [{"dataKey": "a", "dataValue": "b"}], "updatedAt": "2025-01-01T00:00:00",
            "createdAt": "2025-01-01T00:00:00", "nextReminderDate": "2025-01-01T00:00:00", "tag": "t",
            "description": "d", "category": 2, "reminder": "r", "daysDisplayText": "x",
            "userId": 5, "status": "ACTIVE", "repeatType": "NONE", "solarDay": 8, "solarMonth": 3,
            "solarYear": 2025, "title": "t", "id": 9,
            "reminderConfigs": [{"type": "voice", "sendVoice": 1, "reminderDays": 0, "id": 1}]})"));
        QCOMPARE(e.toJson().dump(),
                 R"({"id":9,"title":"t","solarYear":2025,"solarMonth":3,"solarDay":8,"lunarYear":null,)"
                 R"("lunarMonth":null,"lunarDay":null,"repeatType":"NONE","repeatInterval":null,"status":"ACTIVE",)"
                 R"("userId":5,"reminderConfigs":[{"id":1,"eventId":null,"reminderDays":0,"reminderTime":null,)"
                 R"("reminderOrder":null,"type":"voice"}]})");
        // Reading the output back therefore loses the dropped members. voiceOn becomes false
        // although type stays voice, because sendVoice was not written.
        const Event back = Event::fromJson(e.toJson());
        QVERIFY(!back.category && !back.customDataList && !back.createdAt && !back.updatedAt && !back.nextReminderDate);
        QCOMPARE(back.description, QString());
        QCOMPARE(back.tag, QString());
        QVERIFY(!back.reminderConfigs->first().voiceOn());
        QCOMPARE(back.reminderConfigs->first().type, ReminderType::voice);
    }

    void eventToJsonWithoutConfigsWritesNull()
    {
        // An absent title is written as an empty string, not null, and absent configs as null. An
        // empty config list stays an empty array, keeping the same missing/empty split that
        // reminderConfigsPresence checks.
        QCOMPARE(Event::fromJson(parse(R"({"id": 1})")).toJson().dump(),
                 R"({"id":1,"title":"","solarYear":null,"solarMonth":null,"solarDay":null,"lunarYear":null,)"
                 R"("lunarMonth":null,"lunarDay":null,"repeatType":null,"repeatInterval":null,"status":null,)"
                 R"("userId":null,"reminderConfigs":null})");
        QCOMPARE(Event::fromJson(parse(R"({"id": 1, "reminderConfigs": []})")).toJson()["reminderConfigs"].dump(), "[]");
    }

    void categories_data()
    {
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("icon");
        QTest::newRow("1") << QVariant(1) << "重要日子" << "#ffff6a6b" << "#20ff6a6b" << "event";
        QTest::newRow("2") << QVariant(2) << "工作事业" << "#ff27ae60" << "#2027ae60" << "work";
        QTest::newRow("3") << QVariant(3) << "生活琐务" << "#ffff9601" << "#20ff9601" << "home";
        QTest::newRow("4") << QVariant(4) << "健康管理" << "#ff5ac8fb" << "#205ac8fb" << "health_and_safety";
        QTest::newRow("5") << QVariant(5) << "学习成长" << "#ff4dd964" << "#204dd964" << "school";
        QTest::newRow("6") << QVariant(6) << "社交/家庭" << "#ffb67ed8" << "#20b67ed8" << "people";
        QTest::newRow("0") << QVariant(0) << "未分类" << "#ff666666" << "#ffe9ecef" << "event";
        QTest::newRow("7") << QVariant(7) << "未分类" << "#ff666666" << "#ffe9ecef" << "event";
        QTest::newRow("9") << QVariant(9) << "未分类" << "#ff666666" << "#ffe9ecef" << "event";
        QTest::newRow("-1") << QVariant(-1) << "未分类" << "#ff666666" << "#ffe9ecef" << "event";
        QTest::newRow("huge") << QVariant(Q_INT64_C(4294967297)) << "未分类" << "#ff666666" << "#ffe9ecef" << "event";
        QTest::newRow("none") << QVariant() << "未分类" << "#ff666666" << "#ffe9ecef" << "event";
    }

    void categories()
    {
        QFETCH(QVariant, id);
        QFETCH(QString, name);
        QFETCH(QString, color);
        QFETCH(QString, light);
        QFETCH(QString, icon);
        Json json = {{"id", 1}};
        if (id.isValid())
            json["category"] = id.toLongLong();
        const Event e = Event::fromJson(json);
        QCOMPARE(e.category.has_value(), id.isValid());
        if (id.isValid())
            QCOMPARE(*e.category, id.toLongLong()); // kept as given, even outside 1–6
        QCOMPARE(e.categoryName(), name);
        QCOMPARE(e.categoryColor().name(QColor::HexArgb), color);
        QCOMPARE(e.categoryLightColor().name(QColor::HexArgb), light);
        QCOMPARE(e.categoryIcon(), icon);
    }

    void categoryMapHoldsTheSixIds()
    {
        // The keys come back in ascending order 1 to 6. A null category passed to getCategoryName
        // gives the same 未分类 as an unknown id.
        QCOMPARE(categoryMap().keys(), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(categoryMap().value(6), QStringLiteral("社交/家庭"));
        QCOMPARE(getCategoryName(std::nullopt), QStringLiteral("未分类"));
    }

    void repeatText_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<QString>("text");
        const QVariant none;
        QTest::newRow("NONE") << QVariant("NONE") << none << "不重复";
        QTest::newRow("NONE every 3") << QVariant("NONE") << QVariant(3) << "不重复";
        QTest::newRow("DAILY") << QVariant("DAILY") << QVariant(0) << "每天重复";
        QTest::newRow("DAILY every 3") << QVariant("DAILY") << QVariant(3) << "每隔3天重复";
        QTest::newRow("WEEKLY") << QVariant("WEEKLY") << none << "每周重复";
        QTest::newRow("WEEKLY every 2") << QVariant("WEEKLY") << QVariant(2) << "每隔2周重复";
        QTest::newRow("MONTHLY") << QVariant("MONTHLY") << QVariant(-1) << "每月重复";
        QTest::newRow("MONTHLY every 6") << QVariant("MONTHLY") << QVariant(6) << "每隔6月重复";
        QTest::newRow("YEARLY") << QVariant("YEARLY") << QVariant(0) << "每年重复";
        QTest::newRow("YEARLY every 1") << QVariant("YEARLY") << QVariant(1) << "每隔1年重复";
        QTest::newRow("absent") << none << none << "不重复";
        QTest::newRow("absent every 2") << none << QVariant(2) << "自定义间隔";
        QTest::newRow("CUSTOM") << QVariant("CUSTOM") << QVariant(0) << "CUSTOM";
        QTest::newRow("CUSTOM every 2") << QVariant("CUSTOM") << QVariant(2) << "自定义间隔";
        QTest::newRow("lower case") << QVariant("yearly") << none << "yearly";
        QTest::newRow("lower case every 2") << QVariant("daily") << QVariant(2) << "自定义间隔";
    }

    void repeatText()
    {
        QFETCH(QVariant, type);
        QFETCH(QVariant, interval);
        QFETCH(QString, text);
        Json json = {{"id", 1}};
        if (type.isValid())
            json["repeatType"] = type.toString().toStdString();
        if (interval.isValid())
            json["repeatInterval"] = interval.toLongLong();
        QCOMPARE(Event::fromJson(json).repeatText(), text);
    }

    // What the screens read from QML: gadget properties, absent values as null, nested gadgets.
    void readFromQml_data()
    {
        // Expressions are evaluated against the Event exposed as ev, and results are compared as
        // strings, so the number 4 matches the row's 4. Absent optionals surface as null.
        // createdAt becomes a JS Date, and the config type surfaces as its name.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("title") << "ev.title" << QVariant(QStringLiteral("生日"));
        QTest::newRow("category name") << "ev.categoryName" << QVariant(QStringLiteral("健康管理"));
        QTest::newRow("light colour") << "ev.categoryLightColor == Qt.rgba(0x5a/255, 0xc8/255, 0xfb/255, 0x20/255)" << QVariant(true);
        QTest::newRow("absent is null") << "ev.solarYear === null && ev.nextReminderDate === null" << QVariant(true);
        QTest::newRow("present optional") << "ev.category" << QVariant(4);
        // dateText matches the lunar text DateFormatter::formatEventDate gives for month 8, day 15
        // with no year.
        QTest::newRow("date text") << "ev.dateText" << QVariant(QStringLiteral("农历 · 八月十五 "));
        QTest::newRow("nested config") << "ev.reminderConfigs[0].smsOn && !ev.reminderConfigs[0].emailOn" << QVariant(true);
        QTest::newRow("config type") << "ev.reminderConfigs[0].type" << QVariant(QStringLiteral("app"));
        QTest::newRow("custom entry") << "ev.customDataList[0].dataValue" << QVariant(QStringLiteral("v"));
        QTest::newRow("created at") << "ev.createdAt.getFullYear()" << QVariant(2025);
        QTest::newRow("repeat text") << "ev.repeatText" << QVariant(QStringLiteral("每年重复"));
    }

    void readFromQml()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        const Event e = Event::fromJson(parse(R"({"id": 3, "title": "生日", "category": 4, "lunarMonth": 8, "lunarDay": 15,
                                                  "repeatType": "YEARLY", "createdAt": "2025-03-08T09:00:00",
                                                  "reminderConfigs": [{"sendSms": 1}],
                                                  "customDataList": [{"dataKey": "k", "dataValue": "v"}]})"));
        QQmlEngine engine;
        // The Event goes in by value as a QVariant, so the engine reads a copy of e.
        engine.rootContext()->setContextProperty(QStringLiteral("ev"), QVariant::fromValue(e));
        QQmlExpression qml(engine.rootContext(), nullptr, expression);
        const QVariant result = qml.evaluate();
        // An evaluation error is reported with its own text before the value comparison runs.
        QVERIFY2(!qml.hasError(), qPrintable(qml.error().toString()));
        QCOMPARE(result.toString(), value.toString());
    }
};

QTEST_GUILESS_MAIN(TestEvent)
#include "tst_event.moc"
