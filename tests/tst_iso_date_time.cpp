// The records' ISO 8601 reader accepts exactly what the session's reader accepts, and means the same.
#include "date_time_text.h"
#include "iso_date_time.h"

#include <QTest>

class TestIsoDateTime : public QObject
{
    Q_OBJECT

private slots:
    // Each good string is expected to parse and each bad one to be rejected, and one table drives
    // both the session reader and IsoDateTime, so any edge case added here is checked against
    // both.
    void sameAsTheSessionReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const char *good[] = {
            "2025-03-08T09:00:00", "2025-03-08T09:00:00.123", "2025-03-08T09:00:00.123456789",
            "2025-03-08T09:00:00,5", "2025-03-08 09:00:00", "2025-03-08t09:00:00z", "2025-03-08T09:00",
            "2025-03-08T09", "2025-03-08T0900", "2025-03-08T090000", "2025-03-08", "2025-03-08T09:00:00Z",
            "2025-03-08T09:00:00+08:00", "2025-03-08T09:00:00-0530", "2025-03-08T09:00:00+08",
            "2025-03-08T01:00:00+08:00", "2025-03-08T09:00:00 Z", "  2025-03-08T09:00:00  ", "+2025-03-08",
            "02025-03-08", "2024-02-29T23:59:59.999", "1970-01-01T00:00:00Z"};
        const char *bad[] = {
            "", "2025", "2025-3-8", "2025-03-08T", "2025-03-08T9:00", "2025-03-08T09:", "2025-03-08T09:00:",
            "2025-03-08T09:00:00.", "2025-02-29T00:00:00", "2025-13-01", "2025-03-32", "2025-03-08T24:00:00",
            "2025-03-08T09:60:00", "2025-03-08T09:00:61", "2025-03-08X09:00:00", "2025-03-08T09:00:00+8",
            "2025-03-08T09:00:00+08:", "2025-03-08T09:00:00Zx", "0000-01-01", "1234567-01-01", "yesterday",
            "２０２５-03-08", "2025-03-08T09:00:00 +08:00 x", "2025-03-08T09:00:00\u00e9"};
        for (const char *t : good)
            QTest::newRow(t) << QString::fromUtf8(t) << true;
        for (const char *t : bad)
            QTest::newRow(*t ? t : "empty") << QString::fromUtf8(t) << false;
    }

    void sameAsTheSessionReader()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // The session reader is checked against the table first, so a disagreement in the table
        // itself shows up before any IsoDateTime result is compared.
        const auto expected = parseIsoDateTime(text);
        QCOMPARE(expected.has_value(), valid);
        // Both overloads, QStringView and std::string, are compared with the same expected result.
        for (const auto &mine : {IsoDateTime::parse(QStringView(text)), IsoDateTime::parse(text.toStdString())}) {
            QCOMPARE(mine.has_value(), valid);
            if (valid) {
                // QDateTime equality compares instants, so 09:00+08:00 would equal 01:00Z; the
                // next two checks also require the same time spec and the same wall-clock time.
                QCOMPARE(mine->toDateTime(), *expected);
                QCOMPARE(mine->toDateTime().timeSpec(), expected->timeSpec());
                QCOMPARE(mine->toDateTime().time(), expected->time());
            }
        }
    }

    void text()
    {
        // The offset is folded into UTC, so 09:05 at +08:00 minus eight hours gives 01:05Z; three
        // millisecond digits are written even when the input had none.
        QCOMPARE(IsoDateTime::parse(QStringView(u"2025-03-08T09:05:00+08:00"))->toString(), QStringLiteral("2025-03-08T01:05:00.000Z"));
        // Without an offset the value keeps its wall-clock time and gets no zone suffix.
        QCOMPARE(IsoDateTime::parse(QStringView(u"2025-03-08T09:05"))->toString(), QStringLiteral("2025-03-08T09:05:00.000"));
    }
};

QTEST_GUILESS_MAIN(TestIsoDateTime)
#include "tst_iso_date_time.moc"
