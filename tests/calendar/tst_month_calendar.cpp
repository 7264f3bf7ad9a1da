// The month calendar's pages: which day sits in which cell, paging, formats and markers.
#include "month_calendar_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Format = MonthCalendarModel::Format;

// A page as text: rows split by "|", cells by spaces, "." for an empty cell.
// withMonth writes "12-27" instead of "27" (pages that cross months).
QString pageText(const QList<MonthCalendarModel::Row> &rows, bool withMonth)
{
    // One string per row. Rows are then joined with "|", cells with spaces.
    QStringList lines;
    for (const MonthCalendarModel::Row &row : rows) {
        QStringList cells;
        for (const QDate &day : row) {
            // An invalid date is how a row marks a cell that holds no day.
            if (!day.isValid())
                cells.append(QStringLiteral("."));
            else if (withMonth)
                cells.append(QStringLiteral("%1-%2").arg(day.month()).arg(day.day()));
            else
                cells.append(QString::number(day.day()));
        }
        // The first row of August 2026 becomes ". . . . . . 1".
        lines.append(cells.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('|'));
}

} // namespace

// Covers MonthCalendarModel's static page arithmetic and the state of its instances: focus,
// selection, format, phase and markers.
class TestMonthCalendar : public QObject
{
    Q_OBJECT

private slots:
    // Any warning at all fails the test, so a model that warns about a bad date or page is caught
    // even when its results look right.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Weeks start on Sunday. Blank cells pad the first and last rows. 1 August 2026 is a Saturday,
    // so six dots precede 1, and 30 and 31 spill into a sixth row.
    void monthRows_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("rows");
        // A 28-day month starting on Sunday fills exactly four rows with no blank cells.
        QTest::newRow("starts on Sunday, common February: four rows")
            << QDate(2015, 2, 1)
            << "1 2 3 4 5 6 7|8 9 10 11 12 13 14|15 16 17 18 19 20 21|22 23 24 25 26 27 28";
        QTest::newRow("starts on Saturday: six rows")
            << QDate(2026, 8, 1)
            << ". . . . . . 1|2 3 4 5 6 7 8|9 10 11 12 13 14 15|16 17 18 19 20 21 22|23 24 25 26 27 28 29|"
               "30 31 . . . . .";
        QTest::newRow("leap February")
            << QDate(2024, 2, 1)
            << ". . . . 1 2 3|4 5 6 7 8 9 10|11 12 13 14 15 16 17|18 19 20 21 22 23 24|25 26 27 28 29 . .";
        QTest::newRow("common February from Sunday")
            << QDate(2026, 2, 1)
            << "1 2 3 4 5 6 7|8 9 10 11 12 13 14|15 16 17 18 19 20 21|22 23 24 25 26 27 28";
        // 1 January 1900 is a Monday, so the first cell stays blank even though it would hold a
        // day of the previous month.
        QTest::newRow("January 1900, the first month")
            << QDate(1900, 1, 1)
            << ". 1 2 3 4 5 6|7 8 9 10 11 12 13|14 15 16 17 18 19 20|21 22 23 24 25 26 27|28 29 30 31 . . .";
        // 31 December 2100 is a Friday. The trailing Saturday is blank because it lies beyond the
        // range.
        QTest::newRow("December 2100, the last month")
            << QDate(2100, 12, 1)
            << ". . . 1 2 3 4|5 6 7 8 9 10 11|12 13 14 15 16 17 18|19 20 21 22 23 24 25|26 27 28 29 30 31 .";
    }

    void monthRows()
    {
        QFETCH(QDate, month);
        QFETCH(QString, rows);
        // The page is looked up from the month's last day. pageStart must then give back the 1st,
        // so both ends of the month map to the same page.
        const int page = MonthCalendarModel::pageOf(Format::Month, month.addDays(month.daysInMonth() - 1));
        QCOMPARE(MonthCalendarModel::pageStart(Format::Month, page), month);
        QCOMPARE(pageText(MonthCalendarModel::rows(Format::Month, page), false), rows);

        MonthCalendarModel model;
        model.setFocusedDay(month);
        // Setting the focused day moves the current page to that month's page.
        QCOMPARE(model.currentPage(), page);
        // The row count is the number of "|" separators plus one: 4 for February 2015, 6 for
        // August 2026.
        QCOMPARE(model.currentRowCount(), int(rows.count(QLatin1Char('|'))) + 1);
    }

    // Week pages show every day of their weeks, crossing months; only days beyond the range are empty.
    void weekPages_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QDate>("focus");
        QTest::addColumn<QString>("rows");
        // pageFocus is the page's first day that has a date. In the first week of 1900 the Sunday
        // is out of range, so the focus is 1 January.
        QTest::addColumn<QDate>("pageFocus");
        QTest::newRow("week of today") << int(Format::Week) << QDate(2026, 12, 17)
                                       << "12-13 12-14 12-15 12-16 12-17 12-18 12-19" << QDate(2026, 12, 13);
        QTest::newRow("two weeks from today's week")
            << int(Format::TwoWeeks) << QDate(2026, 12, 17)
            << "12-13 12-14 12-15 12-16 12-17 12-18 12-19|12-20 12-21 12-22 12-23 12-24 12-25 12-26"
            << QDate(2026, 12, 13);
        // Focusing 21 December gives a two-week page starting 20 December, not 13 December. With
        // phase 0, the weeks of 13 and 20 December belong to different pages.
        QTest::newRow("two weeks from the week after")
            << int(Format::TwoWeeks) << QDate(2026, 12, 21)
            << "12-20 12-21 12-22 12-23 12-24 12-25 12-26|12-27 12-28 12-29 12-30 12-31 1-1 1-2" << QDate(2026, 12, 20);
        QTest::newRow("week across two months") << int(Format::Week) << QDate(2026, 12, 2)
                                                << "11-29 11-30 12-1 12-2 12-3 12-4 12-5" << QDate(2026, 11, 29);
        QTest::newRow("first week of 1900") << int(Format::Week) << QDate(1900, 1, 3) << ". 1-1 1-2 1-3 1-4 1-5 1-6"
                                            << QDate(1900, 1, 1);
        QTest::newRow("last week of 2100") << int(Format::Week) << QDate(2100, 12, 31)
                                           << "12-26 12-27 12-28 12-29 12-30 12-31 ." << QDate(2100, 12, 26);
    }

    void weekPages()
    {
        QFETCH(int, format);
        QFETCH(QDate, focus);
        QFETCH(QString, rows);
        QFETCH(QDate, pageFocus);
        MonthCalendarModel model;
        // Selected and focused day are the same date, so a rule that prefers one over the other
        // still lands on the same page.
        model.setSelectedDay(focus);
        model.setFocusedDay(focus);
        model.setFormat(Format(format));
        QCOMPARE(model.focusedDay(), focus);
        // The model's phase is passed along, so two-week pages use the pairing of weeks the model
        // chose.
        QCOMPARE(pageText(MonthCalendarModel::rows(model.format(), model.currentPage(), model.phase()), true), rows);
        QCOMPARE(MonthCalendarModel::pageFocus(model.format(), model.currentPage(), model.phase()), pageFocus);
        QVERIFY(model.isOnCurrentPage(focus));
    }

    // Every format covers 1900-01-01 to 2100-12-31 with pages that follow one another.
    void pagesCoverTheRange_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("pages");
        // 201 years, from 1900 to 2100, times 12 months.
        QTest::newRow("month") << int(Format::Month) << 0 << 201 * 12;
        // The range has 201×365 + 49 leap days = 73414 days. Adding one blank Sunday before 1
        // January 1900 and one blank Saturday after the last Friday gives 73416 cells, which is
        // 10488 weeks.
        QTest::newRow("week") << int(Format::Week) << 0 << 10488;
        QTest::newRow("two weeks") << int(Format::TwoWeeks) << 0 << 5244;
        // Pairing the 10488 weeks one week later gives 5243 full pairs plus one page at each end,
        // which is 5245.
        QTest::newRow("two weeks, shifted") << int(Format::TwoWeeks) << 1 << 5245;
    }

    void pagesCoverTheRange()
    {
        QFETCH(int, format);
        QFETCH(int, phase);
        QFETCH(int, pages);
        const Format f = Format(format);
        QCOMPARE(MonthCalendarModel::pageCount(f, phase), pages);
        QCOMPARE(MonthCalendarModel::pageOf(f, MonthCalendarModel::firstDay(), phase), 0);
        QCOMPARE(MonthCalendarModel::pageOf(f, MonthCalendarModel::lastDay(), phase), pages - 1);
        QDate expected = MonthCalendarModel::firstDay();
        for (int page = 0; page < pages; ++page) {
            for (const MonthCalendarModel::Row &row : MonthCalendarModel::rows(f, page, phase)) {
                // Every row has seven cells, even at the ends of the range.
                QCOMPARE(row.size(), 7);
                for (const QDate &day : row) {
                    if (!day.isValid())
                        continue;
                    // Days must come in strict order with no gaps or repeats, and pageOf must map
                    // each one back to the page that shows it.
                    QCOMPARE(day, expected);
                    QCOMPARE(MonthCalendarModel::pageOf(f, day, phase), page);
                    expected = expected.addDays(1);
                }
            }
        }
        // The walk ends right after lastDay, so no day at the end is missing.
        QCOMPARE(expected, MonthCalendarModel::lastDay().addDays(1));
    }

    // A vertical swipe keeps the selected day on show when it was; otherwise the focused day.
    void formatSwipes_data()
    {
        QTest::addColumn<QDate>("focused");
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<QList<bool>>("swipesUp");
        QTest::addColumn<int>("format");
        QTest::addColumn<QDate>("pageStart");
        // 17 December is on show in the December page, so the two-week page keeps it and starts on
        // Sunday 13 December.
        QTest::newRow("month to two weeks around the selected day")
            << QDate(2026, 12, 1) << QDate(2026, 12, 17) << QList<bool>{true} << int(Format::TwoWeeks)
            << QDate(2026, 12, 13);
        // 17 December is not on the February 2027 page, so the focused 1 February decides the
        // week, which starts on Sunday 31 January.
        QTest::newRow("month to week, selected day elsewhere")
            << QDate(2027, 2, 1) << QDate(2026, 12, 17) << QList<bool>{true, true} << int(Format::Week)
            << QDate(2027, 1, 31);
        // Two swipes up and two down return to the month format. 31 December was on show, so the
        // page is December's.
        QTest::newRow("week back to month of the selected day")
            << QDate(2026, 12, 1) << QDate(2026, 12, 31) << QList<bool>{true, true, false, false} << int(Format::Month)
            << QDate(2026, 12, 1);
        QTest::newRow("no format beyond week") << QDate(2026, 12, 1) << QDate(2026, 12, 17)
                                               << QList<bool>{true, true, true} << int(Format::Week)
                                               << QDate(2026, 12, 13);
        QTest::newRow("no format beyond month") << QDate(2026, 12, 1) << QDate(2026, 12, 17) << QList<bool>{false}
                                                << int(Format::Month) << QDate(2026, 12, 1);
    }

    void formatSwipes()
    {
        QFETCH(QDate, focused);
        QFETCH(QDate, selected);
        QFETCH(QList<bool>, swipesUp);
        QFETCH(int, format);
        QFETCH(QDate, pageStart);
        MonthCalendarModel model;
        model.setSelectedDay(selected);
        model.setFocusedDay(focused);
        for (bool up : swipesUp)
            model.swipeFormat(up);
        QCOMPARE(int(model.format()), format);
        QCOMPARE(MonthCalendarModel::pageStart(model.format(), model.currentPage(), model.phase()), pageStart);
        // The model's rowCount equals the page count for its format and phase.
        QCOMPARE(model.rowCount(), MonthCalendarModel::pageCount(model.format(), model.phase()));
    }

    // A swipe reports the new page's focus; pages beyond the range and the page on show are ignored.
    void swipeReportsThePage()
    {
        MonthCalendarModel model;
        model.setFocusedDay(QDate(2026, 12, 17));
        QSignalSpy changed(&model, &MonthCalendarModel::pageChanged);
        // The page after December 2026 is January 2027. The signal carries 1 January, and the
        // focus moves there.
        model.showPage(model.currentPage() + 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toDate(), QDate(2027, 1, 1));
        QCOMPARE(model.focusedDay(), QDate(2027, 1, 1));
        // Showing the page already on show, the page one past the last, or -1 must not emit a
        // signal.
        model.showPage(model.currentPage());
        model.showPage(model.rowCount());
        model.showPage(-1);
        QCOMPARE(changed.size(), 1);
    }

    // Markers belong to whole dates: 8 March marked leaves 8 April and 8 March of another year bare.
    void markersByFullDate()
    {
        MonthCalendarModel model;
        // 32 and 0 are not days of March. They are dropped rather than rolled into another month,
        // as the check on 1 April below confirms.
        model.setMarkedDays(2026, 3, {8, 31, 32, 0});
        QVERIFY(model.hasMarker(QDate(2026, 3, 8)));
        QVERIFY(model.hasMarker(QDate(2026, 3, 31)));
        QVERIFY(!model.hasMarker(QDate(2026, 4, 8)));
        QVERIFY(!model.hasMarker(QDate(2027, 3, 8)));
        QVERIFY(!model.hasMarker(QDate(2026, 4, 1))); // day 32 is not 1 April
        QVERIFY(model.hasMarkersFor(MonthCalendarModel::monthKey(QDate(2026, 3, 1))));
        QVERIFY(!model.hasMarkersFor(MonthCalendarModel::monthKey(QDate(2026, 4, 1))));
        // cellName takes a Julian day number. A marked day gets the suffix ，有事件, and an unmarked
        // day gets none.
        QCOMPARE(model.cellName(int(QDate(2026, 3, 8).toJulianDay())), QStringLiteral("3月8日，有事件"));
        QCOMPARE(model.cellName(int(QDate(2026, 3, 9).toJulianDay())), QStringLiteral("3月9日"));

        // setMarkedDays replaces the month's set, so 8 March loses its marker.
        model.setMarkedDays(2026, 3, {9});
        QVERIFY(!model.hasMarker(QDate(2026, 3, 8)));
        QVERIFY(model.hasMarker(QDate(2026, 3, 9)));
        model.clearMarkers();
        QVERIFY(!model.hasMarker(QDate(2026, 3, 9)));
    }

    void pageMonths_data()
    {
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<int>("swipesUp");
        QTest::addColumn<QList<int>>("months");
        // Month keys are year×12 + month − 1, so December 2026 is 2026×12 + 11.
        QTest::newRow("a month") << QDate(2026, 12, 2) << 0 << QList<int>{2026 * 12 + 11};
        // Two swipes up reach the week format. The week of 2 December starts on 29 November, so it
        // covers November and December.
        QTest::newRow("a week across a month end") << QDate(2026, 12, 2) << 2
                                                   << QList<int>{2026 * 12 + 10, 2026 * 12 + 11};
        // One swipe up reaches two weeks. The page holding 31 December runs into January 2027,
        // whose key is 2027×12.
        QTest::newRow("two weeks across a year end") << QDate(2026, 12, 31) << 1
                                                     << QList<int>{2026 * 12 + 11, 2027 * 12};
    }

    void pageMonths()
    {
        QFETCH(QDate, selected);
        QFETCH(int, swipesUp);
        QFETCH(QList<int>, months);
        MonthCalendarModel model;
        model.setSelectedDay(selected);
        model.setFocusedDay(selected);
        for (int i = 0; i < swipesUp; ++i)
            model.swipeFormat(true);
        QCOMPARE(model.pageMonths(), months);
    }

    void weekdayRowStartsOnSunday()
    {
        MonthCalendarModel model;
        // The labels start with Sunday, matching the rows above.
        QCOMPARE(model.weekdayLabels().join(QLatin1Char(' ')), QStringLiteral("日 一 二 三 四 五 六"));
    }
};

QTEST_GUILESS_MAIN(TestMonthCalendar)
#include "tst_month_calendar.moc"
