// Notification log records and pages.
#include "failure.h"
#include "usage_record.h"

#include <QTest>

class TestUsageRecord : public QObject
{
    Q_OBJECT

private slots:
    // Both SENT and SUCCESS count as success and hide any errorMessage. SUBMITTED gives a fixed
    // message regardless of errorMessage. FAILED passes errorMessage through, but only when it is
    // non-empty.
    void status_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        // An invalid QVariant stands for "no status message", which is compared with an empty
        // optional below.
        QTest::addColumn<QVariant>("message");
        const QColor green(0x4C, 0xD9, 0x64), orange(0xFF, 0x95, 0x00), red(0xFF, 0x3B, 0x30);
        QTest::newRow("SENT with an error") << R"({"status": "SENT", "errorMessage": "x"})" << "成功" << green << QVariant();
        QTest::newRow("SUCCESS") << R"({"status": "SUCCESS"})" << "成功" << green << QVariant();
        QTest::newRow("SUBMITTED") << R"({"status": "SUBMITTED", "errorMessage": "x"})" << "发送中" << orange
                                   << QVariant(QStringLiteral("已提交运营商，等待送达回执"));
        QTest::newRow("FAILED with an error") << R"({"status": "FAILED", "errorMessage": "号码无效"})" << "失败" << red
                                              << QVariant(QStringLiteral("号码无效"));
        QTest::newRow("FAILED, empty error") << R"({"status": "FAILED", "errorMessage": ""})" << "失败" << red << QVariant();
        QTest::newRow("no status, no error") << R"({})" << "失败" << red << QVariant();
        QTest::newRow("sent in lower case") << R"({"status": "sent"})" << "失败" << red << QVariant();
    }

    void status()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(QVariant, message);
        const UsageRecord r = UsageRecord::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(r.statusText(), text);
        QCOMPARE(r.statusColor(), color);
        // Presence is compared first, and the optional is dereferenced only when the row expects a
        // message.
        QCOMPARE(r.statusMessage().has_value(), message.isValid());
        if (message.isValid())
            QCOMPARE(*r.statusMessage(), message.toString());
    }

    // Only a value of exactly 11 characters is masked, whatever they are: the first 3 and last 4
    // stay, with four asterisks between. Any other length, including 10 or 12 characters, is shown
    // unchanged.
    void formattedPhone_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        QTest::newRow("11 digits") << "13812345678" << "138****5678";
        QTest::newRow("12 digits") << "138123456789" << "138123456789";
        QTest::newRow("10 digits") << "1381234567" << "1381234567";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("11 characters of any kind") << "+8613812345" << "+86****2345";
    }

    void formattedPhone()
    {
        QFETCH(QString, phone);
        QFETCH(QString, shown);
        QCOMPARE(UsageRecord::fromJson(Json{{"phone", phone.toStdString()}}).formattedPhone(), shown);
    }

    // Time is shown to the minute; seconds are dropped, not rounded, so 23:59:59.999 shows as
    // 23:59. A time with an offset is converted to UTC: 09:05+08:00 shows as 01:05.
    void formattedTime_data()
    {
        QTest::addColumn<QVariant>("createdAt");
        QTest::addColumn<QString>("shown");
        QTest::newRow("local") << QVariant("2025-03-07T09:05:00") << "2025-03-07 09:05";
        QTest::newRow("local with fraction") << QVariant("2025-12-31T23:59:59.999") << "2025-12-31 23:59";
        QTest::newRow("UTC stays UTC") << QVariant("2025-03-07T09:05:00Z") << "2025-03-07 09:05";
        QTest::newRow("offset shown in UTC") << QVariant("2025-03-07T09:05:00+08:00") << "2025-03-07 01:05";
        QTest::newRow("absent") << QVariant() << "";
    }

    void formattedTime()
    {
        QFETCH(QVariant, createdAt);
        QFETCH(QString, shown);
        // The absent row leaves createdAt out of the object entirely rather than writing an empty
        // string.
        Json json = Json::object();
        if (createdAt.isValid())
            json["createdAt"] = createdAt.toString().toStdString();
        QCOMPARE(UsageRecord::fromJson(json).formattedTime(), shown);
    }

    void defaultsAndKinds()
    {
        // A null eventTitle reads the same as an absent one: the optional stays unset.
        const UsageRecord r = UsageRecord::fromJson(Json::parse(R"({"eventTitle": null})"));
        QCOMPARE(r.id, 0);
        QCOMPARE(r.userId, 0);
        QVERIFY(r.type.isEmpty() && r.phone.isEmpty() && r.status.isEmpty());
        QVERIFY(!r.eventId && !r.reminderRecordId && !r.eventTitle && !r.errorMessage && !r.createdAt);
        // isSms matches case-sensitively, so "sms" is not SMS here, unlike ReminderRecord's
        // channel matching.
        QVERIFY(!r.isSms());
        QVERIFY(UsageRecord::fromJson(Json{{"type", "SMS"}}).isSms());
        QVERIFY(!UsageRecord::fromJson(Json{{"type", "sms"}}).isSms());
    }

    // This parser is stricter than ReminderRecord's. Integer fields reject any JSON float, even
    // 1.0, and createdAt must be a real date, so month 13 fails.
    void rejects_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("id as text") << R"({"id": "1"})";
        QTest::newRow("id 1.0") << R"({"id": 1.0})";
        QTest::newRow("eventId fraction") << R"({"eventId": 2.5})";
        QTest::newRow("phone a number") << R"({"phone": 13800138000})";
        QTest::newRow("createdAt not a date") << R"({"createdAt": "2025-13-01T00:00:00"})";
        QTest::newRow("createdAt a number") << R"({"createdAt": 0})";
        QTest::newRow("an array") << R"([{}])";
    }

    void rejects()
    {
        QFETCH(QString, json);
        // Only the exception type is checked here, not its message.
        QVERIFY_THROWS_EXCEPTION(Failure, UsageRecord::fromJson(Json::parse(json.toStdString())));
    }

    void toJson()
    {
        const UsageRecord r = UsageRecord::fromJson(Json::parse(
            R"({"createdAt": "2025-03-07T09:05:00", "status": "SENT", "phone": "1", "type": "VOICE", "id": 3})"));
        // createdAt is written back with milliseconds. Reading that output back must give the same
        // value, so the written form is one fromJson accepts.
        QCOMPARE(r.toJson().dump(),
                 R"({"id":3,"userId":0,"type":"VOICE","phone":"1","eventId":null,"reminderRecordId":null,)"
                 R"("eventTitle":null,"status":"SENT","errorMessage":null,"createdAt":"2025-03-07T09:05:00.000"})");
        QCOMPARE(UsageRecord::fromJson(r.toJson()).createdAt, r.createdAt);
    }

    void page()
    {
        // The page's fields are read, and each element of content is parsed as a record.
        const UsageResponse p = UsageResponse::fromJson(Json::parse(
            R"({"content": [{"id": 1}, {"id": 2}], "page": 3, "size": 10, "totalElements": 32,
                "totalPages": 4, "hasNext": true, "hasPrevious": true})"));
        QCOMPARE(p.content.size(), 2);
        QCOMPARE(p.content.at(1).id, 2);
        QCOMPARE(p.page, 3);
        QCOMPARE(p.totalElements, 32);
        QVERIFY(p.hasNext);
        QCOMPARE(p.contentValue().size(), 2);

        // Null content and null counters read as an empty list, zeros and false rather than
        // failing.
        const UsageResponse empty = UsageResponse::fromJson(Json::parse(R"({"content": null, "totalPages": null})"));
        QVERIFY(empty.content.isEmpty());
        QCOMPARE(empty.page, 0);
        QCOMPARE(empty.totalElements, 0);
        QVERIFY(!empty.hasNext);
    }

    // One bad record fails the whole page. Flags must be JSON booleans and counters whole numbers,
    // so "true", 1 and 1.5 are all refused.
    void pageRejects_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("content an object") << R"({"content": {}})";
        QTest::newRow("content of numbers") << R"({"content": [1]})";
        QTest::newRow("a bad record") << R"({"content": [{"id": 1}, {"id": "2"}]})";
        QTest::newRow("page as text") << R"({"page": "0"})";
        QTest::newRow("hasNext as text") << R"({"hasNext": "true"})";
        QTest::newRow("hasNext a number") << R"({"hasNext": 1})";
        QTest::newRow("size a fraction") << R"({"size": 1.5})";
        QTest::newRow("totalPages as text") << R"({"totalPages": "4"})";
        QTest::newRow("hasPrevious a number") << R"({"hasPrevious": 0})";
        QTest::newRow("an array") << R"([])";
    }

    void pageRejects()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(Failure, UsageResponse::fromJson(Json::parse(json.toStdString())));
    }

    void typeColours()
    {
        // These match the SMS and VOICE colours that ReminderRecord's typeColor gives.
        QCOMPARE(usageTypeColor(UsageType::sms), QColor(0x4C, 0xD9, 0x64));
        QCOMPARE(usageTypeColor(UsageType::voice), QColor(0x5A, 0xC8, 0xFA));
    }
};

QTEST_GUILESS_MAIN(TestUsageRecord)
#include "tst_usage_record.moc"
