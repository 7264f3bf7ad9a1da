// Event date texts and the lunar month and day names.
#include "date_formatter.h"
#include "event.h"
#include "pinned_clock.h"

#include <QTest>

// The pinned clock holds 15 June 2025, 10:00 for as long as this test object lives. That is why
// the rows that fall back to a plain date expect 2025年1月1日.
class TestDateFormatter : public QObject
{
    Q_OBJECT

    PinnedClock pin{QDateTime(QDate(2025, 6, 15), QTime(10, 0))};

private slots:
    // Each row gives an event's JSON without an id, because formatEventDate adds one, and the
    // exact text expected. A lunar text is 农历 · month and day, a space, then the year with 年; with
    // no year it ends in that space. Solar texts have the same shape with 阳历 and M月D日.
    void formatEventDate_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("lunar with year") << R"({"lunarYear":2025,"lunarMonth":1,"lunarDay":15})" << "农历 · 正月十五 2025年";
        QTest::newRow("lunar without year") << R"({"lunarMonth":8,"lunarDay":15})" << "农历 · 八月十五 ";
        QTest::newRow("solar with year") << R"({"solarYear":2025,"solarMonth":3,"solarDay":8})" << "阳历 · 3月8日 2025年";
        QTest::newRow("solar without year") << R"({"solarMonth":3,"solarDay":8})" << "阳历 · 3月8日 ";
        // Solar numbers are printed as given, with no range check, unlike the lunar rows below
        // that turn impossible numbers into the invalid text.
        QTest::newRow("solar numbers as given") << R"({"solarYear":2025,"solarMonth":13,"solarDay":0})" << "阳历 · 13月0日 2025年";
        // Without a full month and day pair, the text falls back to the plain date form of the
        // event's solar date, which is 1 January of the pinned year. A lone solarYear of 1999 does
        // not change that.
        QTest::newRow("no date keys") << R"({})" << "2025年1月1日";
        QTest::newRow("year alone") << R"({"solarYear":1999})" << "2025年1月1日";
        // A lunar day counts only with a lunar month, so the complete solar pair is used instead;
        // with no solarYear the text ends in a space.
        QTest::newRow("lunar day without month, solar wins")
            << R"({"lunarDay":3,"solarMonth":3,"solarDay":8})" << "阳历 · 3月8日 ";
        // When both pairs are complete the lunar one takes precedence, and the solar year given
        // alongside is not shown.
        QTest::newRow("both, lunar wins")
            << R"({"lunarMonth":12,"lunarDay":30,"solarYear":2025,"solarMonth":3,"solarDay":8})" << "农历 · 腊月三十 ";
        // Months 11 and 12 have their own names, 冬月 and 腊月, and month 1 is 正月. Days 1 to 10 take
        // the 初 prefix, 20 is 二十, 21 to 29 take 廿 and 30 is 三十.
        QTest::newRow("winter month") << R"({"lunarMonth":11,"lunarDay":1})" << "农历 · 冬月初一 ";
        QTest::newRow("day 10") << R"({"lunarMonth":2,"lunarDay":10})" << "农历 · 二月初十 ";
        QTest::newRow("day 20") << R"({"lunarMonth":3,"lunarDay":20})" << "农历 · 三月二十 ";
        QTest::newRow("day 21") << R"({"lunarMonth":4,"lunarDay":21})" << "农历 · 四月廿一 ";
        QTest::newRow("day 29") << R"({"lunarMonth":9,"lunarDay":29})" << "农历 · 九月廿九 ";
        QTest::newRow("day 30") << R"({"lunarMonth":12,"lunarDay":30})" << "农历 · 腊月三十 ";
        // Negative months are leap months.
        QTest::newRow("leap month with year") << R"({"lunarYear":2025,"lunarMonth":-6,"lunarDay":12})"
                                              << "农历 · 闰六月十二 2025年";
        // A leap month is named like its ordinary month with 闰 in front, so -1, -11 and -12 give
        // 闰正月, 闰冬月 and 闰腊月.
        QTest::newRow("leap first month") << R"({"lunarMonth":-1,"lunarDay":1})" << "农历 · 闰正月初一 ";
        QTest::newRow("leap eleventh month") << R"({"lunarMonth":-11,"lunarDay":30})" << "农历 · 闰冬月三十 ";
        QTest::newRow("leap twelfth month") << R"({"lunarMonth":-12,"lunarDay":15})" << "农历 · 闰腊月十五 ";
        // Lunar years 1900 and 2100 are both accepted; 1899 and 2101 further down give the invalid
        // text.
        QTest::newRow("years at the table's ends") << R"({"lunarYear":1900,"lunarMonth":1,"lunarDay":1})"
                                                   << "农历 · 正月初一 1900年";
        QTest::newRow("last year") << R"({"lunarYear":2100,"lunarMonth":12,"lunarDay":1})" << "农历 · 腊月初一 2100年";
        // Numbers no lunar date has.
        QTest::newRow("day 31") << R"({"lunarMonth":10,"lunarDay":31})" << "农历 · 日期无效";
        // Any out-of-range day, month or year gives 农历 · 日期无效 with no year appended, even when a
        // lunarYear is present as in the month -13 row.
        QTest::newRow("day 0") << R"({"lunarMonth":1,"lunarDay":0})" << "农历 · 日期无效";
        QTest::newRow("day 32") << R"({"lunarMonth":1,"lunarDay":32})" << "农历 · 日期无效";
        // Values near 2^62 in the day, month and year, positive or negative, must still be caught
        // as out of range rather than slipping into a valid one.
        QTest::newRow("day far negative") << R"({"lunarMonth":1,"lunarDay":-4611686018427387904})" << "农历 · 日期无效";
        QTest::newRow("month 0") << R"({"lunarMonth":0,"lunarDay":1})" << "农历 · 日期无效";
        QTest::newRow("month 13, day 30") << R"({"lunarMonth":13,"lunarDay":30})" << "农历 · 日期无效";
        QTest::newRow("month -13") << R"({"lunarYear":2025,"lunarMonth":-13,"lunarDay":1})" << "农历 · 日期无效";
        QTest::newRow("month 2^62") << R"({"lunarMonth":4611686018427387904,"lunarDay":1})" << "农历 · 日期无效";
        QTest::newRow("month -2^62") << R"({"lunarMonth":-4611686018427387904,"lunarDay":1})" << "农历 · 日期无效";
        QTest::newRow("year 1899") << R"({"lunarYear":1899,"lunarMonth":1,"lunarDay":1})" << "农历 · 日期无效";
        QTest::newRow("year 2101") << R"({"lunarYear":2101,"lunarMonth":1,"lunarDay":1})" << "农历 · 日期无效";
        QTest::newRow("year 2^62") << R"({"lunarYear":4611686018427387904,"lunarMonth":1,"lunarDay":1})" << "农历 · 日期无效";
    }

    void formatEventDate()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        // The id is set to 1 after parsing because Event::fromJson rejects an object without an
        // integer id.
        Json object = Json::parse(json.toStdString());
        object["id"] = 1;
        QCOMPARE(DateFormatter::formatEventDate(Event::fromJson(object)), text);
    }

    void formatDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("new year") << QDate(2025, 1, 1) << "2025年1月1日";
        QTest::newRow("two digits") << QDate(2024, 12, 31) << "2024年12月31日";
        // Nothing is zero-padded: a three-digit year stays 987, and single-digit month and day
        // stay 7 and 5.
        QTest::newRow("early year") << QDate(987, 7, 5) << "987年7月5日";
    }

    void formatDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(DateFormatter::formatDate(date), text);
    }
};

QTEST_GUILESS_MAIN(TestDateFormatter)
#include "tst_date_formatter.moc"
