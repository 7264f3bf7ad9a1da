// Lunar to solar conversion: the month table, ICU beyond it, and the fallback estimate.
#include "event.h"
#include "lunar_calendar.h"
#include "pinned_clock.h"

#include <QFile>
#include <QTest>

class TestLunarCalendar : public QObject
{
    Q_OBJECT

    PinnedClock pin{QDateTime(QDate(2025, 6, 15), QTime(10, 0))};

private slots:
    // Every month of the source table: its first and last day convert, the day after is refused.
    void everyMonthOfTheTable()
    {
        // The table path comes from the MIRELUNE_LUNAR_TSV build macro, and text mode folds line
        // endings so that trimmed() leaves only the row itself.
        QFile file(QStringLiteral(MIRELUNE_LUNAR_TSV));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // Counts data rows only; the total checked at the end makes a shortened or padded table
        // fail even when every row it does hold converts correctly.
        int months = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // Blank lines and lines starting with # are neither checked nor counted toward the
            // 2486.
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // Each row holds four tab-separated fields: lunar year, lunar month, the ISO solar
            // date of that month's first day, and the month's length in days.
            const QStringList f = line.split(QLatin1Char('\t'));
            QCOMPARE(f.size(), 4);
            const int year = f[0].toInt(), month = f[1].toInt(), days = f[3].toInt();
            const QDate first = QDate::fromString(f[2], Qt::ISODate);
            // The whole row becomes the failure message, so a broken month can be found in the
            // table by its text.
            const QByteArray where = line.toUtf8();
            QVERIFY2(first.isValid(), where.constData());
            // convert yields an empty result for a date it refuses. For example, a row starting
            // 2025-01-29 with 30 days must map day 30 to 2025-02-27 and refuse day 31, which pins
            // down the month length exactly.
            QVERIFY2(LunarCalendar::convert(year, month, 1) == first, where.constData());
            QVERIFY2(LunarCalendar::convert(year, month, days) == first.addDays(days - 1), where.constData());
            QVERIFY2(!LunarCalendar::convert(year, month, days + 1), where.constData());
            // lunarToSolar must agree with convert on every date convert accepts, so the estimate
            // applies only after a refusal.
            QVERIFY2(LunarCalendar::lunarToSolar(year, month, days) == first.addDays(days - 1), where.constData());
            ++months;
        }
        QCOMPARE(months, 2486);
    }

    // A negative month selects the leap month of that number. The 2025 rows show that -6 and 6
    // give different solar dates one lunar month apart.
    void knownDates_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("solar");
        QTest::newRow("new year 2025") << 2025 << 1 << 1 << QDate(2025, 1, 29);
        QTest::newRow("new year 2027") << 2027 << 1 << 1 << QDate(2027, 2, 6);
        QTest::newRow("new year 2030") << 2030 << 1 << 1 << QDate(2030, 2, 3);
        QTest::newRow("mid-autumn 2024") << 2024 << 8 << 15 << QDate(2024, 9, 17);
        QTest::newRow("leap 4th 2020") << 2020 << -4 << 1 << QDate(2020, 5, 23);
        QTest::newRow("leap 2nd 2023") << 2023 << -2 << 1 << QDate(2023, 3, 22);
        QTest::newRow("leap 6th 2025") << 2025 << -6 << 1 << QDate(2025, 7, 25);
        QTest::newRow("leap 11th 2033") << 2033 << -11 << 1 << QDate(2033, 12, 22);
        QTest::newRow("ordinary 6th 2025") << 2025 << 6 << 1 << QDate(2025, 6, 25);
        // The last row of the table; icuJoinsTheTable expects the following day, 2101-01-29, from
        // ICU.
        QTest::newRow("table's last day") << 2100 << 12 << 29 << QDate(2101, 1, 28);
    }

    void knownDates()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, solar);
        QCOMPARE(LunarCalendar::lunarToSolar(year, month, day), solar);
    }

    // A date the converter refuses gets the estimate: solar month = lunar month + 1.
    void refusalsFallBack_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("solar");
        // Each expectation follows the estimate below. The solar day is the first of (lunar month
        // + 1) plus (day - 1) days. So day 0 of month 1 is 1 February minus one day, which gives
        // 2025-01-31, and day -1 of month 3 is 1 April minus two days, which gives 2025-03-30.
        QTest::newRow("day 31") << 2025 << 2 << 31 << QDate(2025, 3, 31);
        QTest::newRow("day 30 of a 29-day month") << 2025 << 2 << 30 << QDate(2025, 3, 30);
        QTest::newRow("day 0") << 2025 << 1 << 0 << QDate(2025, 1, 31);
        QTest::newRow("day -1") << 2025 << 3 << -1 << QDate(2025, 3, 30);
        // The estimate ignores the leap sign. Month -6 becomes solar month -5, counted back from
        // January 2024: 0 is December 2023 and -5 is July 2023.
        QTest::newRow("leap month the year lacks") << 2024 << -6 << 1 << QDate(2023, 7, 1);
        QTest::newRow("month 0") << 2025 << 0 << 1 << QDate(2025, 1, 1);
        // Lunar month 13 becomes solar month 14, which rolls into February of the next year.
        QTest::newRow("month 13") << 2024 << 13 << 1 << QDate(2025, 2, 1);
    }

    void refusalsFallBack()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, solar);
        QVERIFY(!LunarCalendar::convert(year, month, day));
        QCOMPARE(LunarCalendar::lunarToSolar(year, month, day), solar);
    }

    void fallbackExamples_data()
    {
        // The columns are qint64 so that the last row can pass a year far beyond int straight to
        // fallbackLunarToSolar.
        QTest::addColumn<qint64>("year");
        QTest::addColumn<qint64>("month");
        QTest::addColumn<qint64>("day");
        QTest::addColumn<QDate>("solar");
        QTest::newRow("1st month") << qint64(2024) << qint64(1) << qint64(15) << QDate(2024, 2, 15);
        QTest::newRow("11th month") << qint64(2024) << qint64(11) << qint64(20) << QDate(2024, 12, 20);
        QTest::newRow("12th month") << qint64(2024) << qint64(12) << qint64(8) << QDate(2025, 1, 8);
        QTest::newRow("13th month") << qint64(2024) << qint64(13) << qint64(1) << QDate(2025, 2, 1);
        QTest::newRow("14th month") << qint64(2024) << qint64(14) << qint64(1) << QDate(2025, 3, 1);
        QTest::newRow("15th month") << qint64(2024) << qint64(15) << qint64(1) << QDate(2024, 4, 1);
        // Lunar day 30 of month 1 gives solar 30 February. Since 2025's February has 28 days, the
        // extra days carry over: 1 February plus 29 days is 2 March.
        QTest::newRow("30th of the 1st month, 28-day February") << qint64(2025) << qint64(1) << qint64(30)
                                                                 << QDate(2025, 3, 2);
        QTest::newRow("10th month") << qint64(2024) << qint64(10) << qint64(1) << QDate(2024, 11, 1);
        // A year no QDate can represent yields a null QDate.
        QTest::newRow("beyond any date") << qint64(9223372036854775807LL) << qint64(1) << qint64(1) << QDate();
    }

    void fallbackExamples()
    {
        QFETCH(qint64, year);
        QFETCH(qint64, month);
        QFETCH(qint64, day);
        QFETCH(QDate, solar);
        QCOMPARE(LunarCalendar::fallbackLunarToSolar(year, month, day), solar);
    }

    // Beyond the table ICU answers; its months must join the table's without a gap.
    void icuJoinsTheTable()
    {
        // Lunar 1899's twelfth month may have 29 or 30 days, so day 30 is tried first and day 29
        // used if it is refused. The day after must be 1900-01-31, so that ICU's last month meets
        // the table's first month with no gap or overlap.
        const auto lastOf1899 = LunarCalendar::convert(1899, 12, 30) ? LunarCalendar::convert(1899, 12, 30)
                                                                      : LunarCalendar::convert(1899, 12, 29);
        QVERIFY(lastOf1899);
        QCOMPARE(lastOf1899->addDays(1), QDate(1900, 1, 31));
        // On the far side, ICU's first day of 2101 must follow the table's last day, 2101-01-28.
        QCOMPARE(LunarCalendar::convert(2101, 1, 1), QDate(2101, 1, 29));
        // On the ICU side, day 31 is refused just as the table refuses it.
        QVERIFY(!LunarCalendar::convert(1899, 1, 31));
        // ICU accepts a leap month the year lacks unless read back.
        QVERIFY(!LunarCalendar::convert(2101, -1, 1));
        QVERIFY(!LunarCalendar::convert(1899, -1, 1));
    }

    void dateForWeekday_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QDate>("date");
        // Events are built from JSON. Lunar fields are tried first, then solar fields, and where
        // neither gives a year the result is the first of January of the pinned 2025.
        QTest::newRow("lunar with year") << R"({"id":1,"lunarYear":2025,"lunarMonth":1,"lunarDay":1})" << QDate(2025, 1, 29);
        QTest::newRow("lunar leap month") << R"({"id":1,"lunarYear":2020,"lunarMonth":-4,"lunarDay":1})" << QDate(2020, 5, 23);
        // A lunar date that convert refuses still gets a date, the same estimate as
        // refusalsFallBack's day-31 row.
        QTest::newRow("lunar refused") << R"({"id":1,"lunarYear":2025,"lunarMonth":2,"lunarDay":31})" << QDate(2025, 3, 31);
        QTest::newRow("lunar without year") << R"({"id":1,"lunarMonth":8,"lunarDay":15})" << QDate(2025, 1, 1);
        QTest::newRow("solar with year") << R"({"id":1,"solarYear":1990,"solarMonth":5,"solarDay":20})" << QDate(1990, 5, 20);
        // A solar day past the month's end carries forward: 2023 has no 29 February, so the result
        // is 1 March.
        QTest::newRow("solar rolling over") << R"({"id":1,"solarYear":2023,"solarMonth":2,"solarDay":29})" << QDate(2023, 3, 1);
        QTest::newRow("solar without year") << R"({"id":1,"solarMonth":5,"solarDay":20})" << QDate(2025, 1, 1);
        // When both calendars are present, the lunar fields decide.
        QTest::newRow("both, lunar wins") << R"({"id":1,"lunarYear":2024,"lunarMonth":8,"lunarDay":15,
                                                "solarYear":2024,"solarMonth":1,"solarDay":1})" << QDate(2024, 9, 17);
        // A lunarMonth that does not fit in an int yields a null QDate rather than an estimate.
        QTest::newRow("lunar beyond int") << R"({"id":1,"lunarYear":2024,"lunarMonth":9223372036854775807,"lunarDay":1})"
                                          << QDate();
        QTest::newRow("nothing") << R"({"id":1})" << QDate(2025, 1, 1);
    }

    void dateForWeekday()
    {
        QFETCH(QString, json);
        QFETCH(QDate, date);
        QCOMPARE(LunarCalendar::getCorrectDateForWeekday(Event::fromJson(Json::parse(json.toStdString()))), date);
    }
};

QTEST_GUILESS_MAIN(TestLunarCalendar)
#include "tst_lunar_calendar.moc"
