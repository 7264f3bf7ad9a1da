// Reminder delivery records: lenient numbers, strict kinds, derived texts, colours and icons.
#include "failure.h"
#include "reminder_record.h"

#include <QTest>

namespace {

// Parses a JSON literal and builds the record from it; Failure and parse exceptions propagate to
// the caller.
ReminderRecord record(const char *json)
{
    return ReminderRecord::fromJson(Json::parse(json));
}

} // namespace

class TestReminderRecord : public QObject
{
    Q_OBJECT

private slots:
    void emptyObject()
    {
        // An empty object is accepted. Required numbers read 0, strings read empty, and the
        // optional fields stay unset.
        const ReminderRecord r = record("{}");
        QCOMPARE(r.id, 0);
        QCOMPARE(r.eventId, 0);
        QVERIFY(r.eventTitle.isEmpty() && r.reminderDate.isEmpty() && r.reminderType.isEmpty());
        QVERIFY(r.reminderTypeText.isEmpty() && r.status.isEmpty());
        QVERIFY(!r.reminderConfigId && !r.reminderDays && !r.reminderTime && !r.reminderOrder);
        // An empty status takes the same text and colour as FAILED (see status_data).
        QCOMPARE(r.statusText(), QStringLiteral("失败"));
        QCOMPARE(r.statusColor(), QColor(0xFF, 0x3B, 0x30));
        QCOMPARE(r.typeIcon(), QStringLiteral("notifications"));
        QCOMPARE(r.typeColor(), QColor(0x99, 0x99, 0x99));
        // An absent reminderDays gives the same text as 0.
        QCOMPARE(r.reminderDaysText(), QStringLiteral("当天"));
        QCOMPARE(r.formattedReminderDate(), QString());
    }

    // Numbers are read leniently. Fractions are cut toward zero, null reads as 0, and values
    // outside qint64 are clamped to its nearest limit.
    void numbers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("id");
        QTest::newRow("integer") << R"({"id": 12})" << qint64(12);
        QTest::newRow("12.0") << R"({"id": 12.0})" << qint64(12);
        QTest::newRow("fraction cut") << R"({"id": 12.7})" << qint64(12);
        QTest::newRow("negative fraction cut toward zero") << R"({"id": -3.9})" << qint64(-3);
        QTest::newRow("null") << R"({"id": null})" << qint64(0);
        QTest::newRow("huge float saturates") << R"({"id": 1e300})" << std::numeric_limits<qint64>::max();
        QTest::newRow("huge negative saturates") << R"({"id": -1e300})" << std::numeric_limits<qint64>::min();
        QTest::newRow("beyond 64 bits") << R"({"id": 18446744073709551615})" << std::numeric_limits<qint64>::max();
    }

    void numbers()
    {
        QFETCH(QString, json);
        QFETCH(qint64, id);
        QCOMPARE(ReminderRecord::fromJson(Json::parse(json.toStdString())).id, id);
    }

    // Lenient numbers do not extend to kinds. A string, bool or array where a number or string is
    // expected, or a top-level array, throws a Failure.
    void rejects_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("id as text") << R"({"id": "12"})";
        QTest::newRow("eventId true") << R"({"eventId": true})";
        QTest::newRow("reminderDays as text") << R"({"reminderDays": "1"})";
        QTest::newRow("status a number") << R"({"status": 1})";
        QTest::newRow("reminderTime an array") << R"({"reminderTime": ["09:00"]})";
        QTest::newRow("createdAt a number") << R"({"createdAt": 1})";
        QTest::newRow("an array") << R"([])";
    }

    void rejects()
    {
        QFETCH(QString, json);
        try {
            ReminderRecord::fromJson(Json::parse(json.toStdString()));
            QFAIL("parsed");
        } catch (const Failure &f) {
            // Besides the throw, the message must begin with the record's fixed prefix, and the
            // full message is printed when it does not.
            QVERIFY2(f.message().startsWith(QStringLiteral("提醒记录数据格式错误")), qPrintable(f.message()));
        }
    }

    // Status matching is case-sensitive: "sent" falls to the failure text and colour. Of these
    // rows, only SENT reports isSent.
    void status_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("sent");
        QTest::newRow("SENT") << "SENT" << "成功" << QColor(0x4C, 0xD9, 0x64) << true;
        QTest::newRow("SUBMITTED") << "SUBMITTED" << "发送中" << QColor(0xFF, 0x95, 0x00) << false;
        QTest::newRow("sent in lower case") << "sent" << "失败" << QColor(0xFF, 0x3B, 0x30) << false;
        QTest::newRow("FAILED") << "FAILED" << "失败" << QColor(0xFF, 0x3B, 0x30) << false;
        QTest::newRow("empty") << "" << "失败" << QColor(0xFF, 0x3B, 0x30) << false;
    }

    void status()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(bool, sent);
        // The Json is built from an initializer list, so the value reaches fromJson without going
        // through text parsing.
        const ReminderRecord r = ReminderRecord::fromJson(Json{{"status", status.toStdString()}});
        QCOMPARE(r.statusText(), text);
        QCOMPARE(r.statusColor(), color);
        QCOMPARE(r.isSent(), sent);
    }

    // Channel matching ignores case: SMS, sms, Email and weChat all match. APP and the empty
    // string take the default icon and colour.
    void channel_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("color");
        QTest::newRow("SMS") << "SMS" << "sms" << QColor(0x4C, 0xD9, 0x64);
        QTest::newRow("sms") << "sms" << "sms" << QColor(0x4C, 0xD9, 0x64);
        QTest::newRow("VOICE") << "VOICE" << "phone" << QColor(0x5A, 0xC8, 0xFA);
        QTest::newRow("Email") << "Email" << "email" << QColor(0xFF, 0x95, 0x00);
        QTest::newRow("weChat") << "weChat" << "chat" << QColor(0x1A, 0xAD, 0x19);
        QTest::newRow("APP") << "APP" << "notifications" << QColor(0x99, 0x99, 0x99);
        QTest::newRow("empty") << "" << "notifications" << QColor(0x99, 0x99, 0x99);
    }

    void channel()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        QFETCH(QColor, color);
        const ReminderRecord r = ReminderRecord::fromJson(Json{{"reminderType", type.toStdString()}});
        QCOMPARE(r.typeIcon(), icon);
        QCOMPARE(r.typeColor(), color);
    }

    // Zero, an absent value and 0.5 (cut to 0 when read) all give the same-day text. Any other
    // value, including -1, is written into the text as the number itself.
    void reminderDaysText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << "{}" << "当天";
        QTest::newRow("0") << R"({"reminderDays": 0})" << "当天";
        QTest::newRow("0.5 cut to 0") << R"({"reminderDays": 0.5})" << "当天";
        QTest::newRow("3") << R"({"reminderDays": 3})" << "提前3天";
        QTest::newRow("-1") << R"({"reminderDays": -1})" << "提前-1天";
    }

    void reminderDaysText()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(ReminderRecord::fromJson(Json::parse(json.toStdString())).reminderDaysText(), text);
    }

    // Every row agrees with replacing T by a space and keeping at most the first 16 characters.
    // That drops seconds and zone, keeps a bare date whole, and turns "T1" into " 1".
    void formattedReminderDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("date-time") << "2025-03-08T09:00:00" << "2025-03-08 09:00";
        QTest::newRow("with zone") << "2025-03-08T09:00:00.000Z" << "2025-03-08 09:00";
        QTest::newRow("date alone") << "2025-03-08" << "2025-03-08";
        QTest::newRow("short") << "T1" << " 1";
        QTest::newRow("empty") << "" << "";
    }

    void formattedReminderDate()
    {
        QFETCH(QString, date);
        QFETCH(QString, text);
        QCOMPARE(ReminderRecord::fromJson(Json{{"reminderDate", date.toStdString()}}).formattedReminderDate(), text);
    }

    void toJsonWritesAll19KeysInOrder()
    {
        // The comparison is on the dumped text, so key order is checked too. All 19 keys are
        // written, unset optionals as null, and the 2.9 read for reminderDays comes back as 2.
        QCOMPARE(record(R"({"reminderDays": 2.9, "smsResult": "ok", "id": 4})").toJson().dump(),
                 R"({"id":4,"eventId":0,"eventTitle":"","reminderDate":"","reminderType":"","reminderTypeText":"",)"
                 R"("status":"","reminderConfigId":null,"reminderDays":2,"reminderTime":null,"reminderOrder":null,)"
                 R"("smsResult":"ok","voiceResult":null,"emailResult":null,"wechatResult":null,"errorMessage":null,)"
                 R"("resultSummary":null,"createdAt":null,"updatedAt":null})");
    }
};

QTEST_GUILESS_MAIN(TestReminderRecord)
#include "tst_reminder_record.moc"
