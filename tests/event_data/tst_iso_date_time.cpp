// The ISO 8601 reader of the records and the stored session: what it accepts and what it means.
#include "iso_date_time.h"

#include <QTest>

// Each private slot is a QTest case; every `_data` slot fills the table that its same-named test
// reads with QFETCH.
class TestIsoDateTime : public QObject
{
    Q_OBJECT

private slots:
    // Text without a zone is expected as local time with the fields as written. Text with Z or an
    // offset is expected as the same instant in UTC.
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment");
        const QDate d(2025, 3, 8);
        // Most rows share the date 2025-03-08, so only the time fields vary from row to row.
        auto local = [d](int h, int m = 0, int s = 0, int ms = 0) { return QDateTime(d, QTime(h, m, s, ms), Qt::LocalTime); };
        auto utc = [](QDate day, int h, int m = 0) { return QDateTime(day, QTime(h, m), Qt::UTC); };
        QTest::newRow("date T time") << "2025-03-08T09:00:00" << local(9);
        QTest::newRow("milliseconds") << "2025-03-08T09:00:00.123" << local(9, 0, 0, 123);
        QTest::newRow("nanoseconds cut to ms") << "2025-03-08T09:00:00.123456789" << local(9, 0, 0, 123);
        // A comma also separates the fraction, and one digit is scaled to milliseconds: 5 gives
        // 500 ms.
        QTest::newRow("one fraction digit") << "2025-03-08T09:00:00,5" << local(9, 0, 0, 500);
        QTest::newRow("blank separator") << "2025-03-08 09:00:00" << local(9);
        QTest::newRow("lower-case t and z") << "2025-03-08t09:00:00z" << utc(d, 9);
        QTest::newRow("no seconds") << "2025-03-08T09:30" << local(9, 30);
        QTest::newRow("hour alone") << "2025-03-08T09" << local(9);
        QTest::newRow("basic time") << "2025-03-08T093015" << local(9, 30, 15);
        QTest::newRow("date alone is midnight") << "2025-03-08" << local(0);
        QTest::newRow("Z") << "2025-03-08T09:00:00Z" << utc(d, 9);
        // The offset is subtracted to reach UTC: 09:00 minus 8 hours is 01:00Z.
        QTest::newRow("+08:00 to UTC") << "2025-03-08T09:00:00+08:00" << utc(d, 1);
        // 01:00 minus 8 hours goes below midnight, so the date moves back a day to 2025-03-07
        // 17:00Z.
        QTest::newRow("offset crossing midnight") << "2025-03-08T01:00:00+08:00" << utc(QDate(2025, 3, 7), 17);
        // A basic offset without a colon works the same way, and a negative one is added: 09:00
        // plus 5:30 is 14:30Z.
        QTest::newRow("-0530") << "2025-03-08T09:00:00-0530" << utc(d, 14, 30);
        QTest::newRow("hours-only offset") << "2025-03-08T09:00:00+08" << utc(d, 1);
        QTest::newRow("blank before Z") << "2025-03-08T09:00:00 Z" << utc(d, 9);
        QTest::newRow("surrounding blanks") << "  2025-03-08T09:00:00  " << local(9);
        QTest::newRow("no-break space is white space too") << QStringLiteral(u"2025-03-08T09:00\u00a0") << local(9);
        QTest::newRow("leap day") << "2024-02-29T23:59:59.999" << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::LocalTime);
        QTest::newRow("epoch") << "1970-01-01T00:00:00Z" << QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    }

    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        // From UTF-16 (the session) and from UTF-8 (JSON members) alike.
        for (const auto &parsed : {IsoDateTime::parse(QStringView(text)), IsoDateTime::parse(text.toStdString())}) {
            QVERIFY(parsed);
            const QDateTime got = parsed->toDateTime();
            QCOMPARE(got, moment);
            // QDateTime equality compares instants only, so the time spec and the wall-clock
            // fields are checked separately.
            QCOMPARE(got.timeSpec(), moment.timeSpec());
            QCOMPARE(got.time(), moment.time()); // the fields as read, not only the same instant
        }
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        // The refused texts include unpadded fields, 29 February in a non-leap year, hour 24,
        // minute 60, second 61, a one-digit offset, year 0000, a seven-digit year, full-width
        // digits and trailing text.
        const char *bad[] = {
            "", "2025", "2025-3-8", "2025-03-08T", "2025-03-08T9:00", "2025-03-08T09:", "2025-03-08T09:00:",
            "2025-03-08T09:00:00.", "2025-02-29T00:00:00", "2025-13-01", "2025-03-32", "2025-03-08T24:00:00",
            "2025-03-08T09:60:00", "2025-03-08T09:00:61", "2025-03-08X09:00:00", "2025-03-08T09:00:00+8",
            "2025-03-08T09:00:00+08:", "2025-03-08T09:00:00Zx", "0000-01-01", "1234567-01-01", "yesterday",
            "２０２５-03-08", "2025-03-08T09:00:00 +08:00 x", "2025-03-08T09:00:00\u00e9"};
        for (const char *t : bad)
            QTest::newRow(*t ? t : "empty") << QString::fromUtf8(t);
    }

    void refused()
    {
        QFETCH(QString, text);
        QVERIFY(!IsoDateTime::parse(QStringView(text)));
        QVERIFY(!IsoDateTime::parse(text.toStdString()));
    }

    void text()
    {
        // Output always has milliseconds. A UTC value ends in Z: 09:05+08:00 prints as
        // 01:05:00.000Z. A local value has no suffix.
        QCOMPARE(IsoDateTime::parse(QStringView(u"2025-03-08T09:05:00+08:00"))->toString(), QStringLiteral("2025-03-08T01:05:00.000Z"));
        QCOMPARE(IsoDateTime::parse(QStringView(u"2025-03-08T09:05"))->toString(), QStringLiteral("2025-03-08T09:05:00.000"));
    }
};

QTEST_GUILESS_MAIN(TestIsoDateTime)
#include "tst_iso_date_time.moc"
