/*
 * Holds the state of a date picker that works in solar or lunar months, with or without a year.
 * The constructor fills the year list and today's date in the picker's calendar, then rebuild
 * derives the month list and the week grid from the chosen year and month. Each choose call sets
 * one choice, rebuilds and emits changed. cells flattens the grid for the view and flags the
 * picked day and today, while tapDay and moveDay update the working date that result returns. A
 * negative lunar month is the leap month of that number.
 */
#include "date_picker_state.h"

#include "calendar_math.h"
#include "clock.h"
#include "lunar_form_dates.h"

#include <algorithm>

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;

// Week rows of a month of n days whose 1st falls on weekday w (Monday 1).
QList<QList<int>> layOut(int n, int w)
{
    QList<QList<int>> rows;
    // Leading zeros pad the days before the 1st. For 31 days starting on Wednesday (3) this gives
    // five rows: 1 to 5 after two blanks, three full weeks, then 27 to 31 and two trailing zeros.
    QList<int> row(w - 1, 0);
    for (int day = 1; day <= n; ++day) {
        row.append(day);
        if (row.size() == 7) {
            rows.append(row);
            row.clear();
        }
    }
    if (!row.isEmpty()) {
        while (row.size() < 7)
            row.append(0);
        rows.append(row);
    }
    return rows;
}

} // namespace

DatePickerState::DatePickerState(bool lunar, const FormDate &date, bool hasYear, QObject *parent)
    : QObject(parent)
    , m_lunar(lunar)
    , m_working(date)
    , m_monthChoice(date.month)
    , m_dayChoice(date.day)
{
    if (hasYear)
        m_yearChoice = date.year;
    // The fixed range holds 201 years, 1900 through 2100.
    for (int y = kFirstYear; y <= kLastYear; ++y)
        m_years.append(y);
    // A date from elsewhere may lie outside the list; it is offered where it belongs.
    if (hasYear && !m_years.contains(date.year)) {
        m_years.append(date.year);
        std::sort(m_years.begin(), m_years.end());
    }
    const QDate today = Clock::today();
    if (!m_lunar)
        m_today = {today.year(), today.month(), today.day()};
    else if (auto l = LunarFormDates::lunarOf(today))
        m_today = {l->year, l->month, l->day};
    else
        m_today = {0, 0, 0};
    rebuild();
}

// Without a year the length is taken from the current solar year.
int DatePickerState::getDaysInMonth(std::optional<int> year, int month)
{
    // Day 0 of the following month.
    return rolledDate(year.value_or(Clock::today().year()), month + 1, 0).day();
}

int DatePickerState::getFirstDayOfWeek(std::optional<int> year, int month)
{
    return rolledDate(year.value_or(Clock::today().year()), month, 1).dayOfWeek();
}

QList<QList<int>> DatePickerState::generateCalendarGrid(std::optional<int> year, int month)
{
    const int y = year.value_or(Clock::today().year());
    return layOut(getDaysInMonth(y, month), getFirstDayOfWeek(y, month));
}

int DatePickerState::shownYear() const
{
    // The year falls back to the chosen year, then to today's year in the picker's calendar, then
    // to the current solar year when today had no lunar date.
    return m_yearChoice.value_or(m_today.year ? m_today.year : Clock::today().year());
}

int DatePickerState::daysShown() const
{
    if (!m_lunar)
        return getDaysInMonth(shownYear(), m_monthChoice);
    // Without a year any lunar month may have its 30th.
    if (!m_yearChoice)
        return 30;
    // A year and month with no known length are shown with 30 days.
    return LunarFormDates::monthLength(*m_yearChoice, m_monthChoice).value_or(30);
}

void DatePickerState::rebuild()
{
    if (!m_lunar) {
        m_monthValues = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        m_grid = generateCalendarGrid(m_yearChoice, m_monthChoice);
        return;
    }
    const int year = shownYear();
    if (!m_yearChoice) {
        // Without a year any month may be meant, a leap one too: in a year without it the date
        // is kept on the ordinary month, as the server reminds.
        m_monthValues.clear();
        for (int m = 1; m <= 12; ++m)
            m_monthValues << m << -m;
    } else {
        m_monthValues = LunarFormDates::monthsOf(year);
        if (m_monthValues.isEmpty())
            m_monthValues = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    }
    // The month on show stays in the list (a leap month of another year, say), after its ordinary month.
    if (!m_monthValues.contains(m_monthChoice)) {
        // A month not in the list goes straight after its ordinary month. For example, leap month
        // -4 finds 4 at index 3 and is inserted at index 4. If even the ordinary month is missing,
        // it is appended at the end.
        const qsizetype at = m_monthValues.indexOf(std::abs(m_monthChoice));
        m_monthValues.insert(at < 0 ? m_monthValues.size() : at + 1, m_monthChoice);
    }
    auto first = LunarFormDates::solarDay(year, m_monthChoice, 1);
    // A leap month that does not exist in this year lays out from the weekday of its ordinary
    // month's 1st.
    if (!first)
        first = LunarFormDates::solarDay(year, std::abs(m_monthChoice), 1);
    // If neither 1st can be found, the grid starts on Monday.
    m_grid = layOut(daysShown(), first ? first->dayOfWeek() : 1);
}

QStringList DatePickerState::yearLabels() const
{
    QStringList labels{QStringLiteral("不选年份")};
    for (int y : m_years)
        labels.append(QString::number(y) + QStringLiteral("年"));
    return labels;
}

int DatePickerState::yearIndex() const
{
    // Index 0 is the "no year" label at the head of yearLabels, so each year sits one place after
    // its position in m_years.
    return m_yearChoice ? int(m_years.indexOf(*m_yearChoice)) + 1 : 0;
}

QStringList DatePickerState::monthLabels() const
{
    QStringList labels;
    for (int m : m_monthValues)
        labels.append(m_lunar ? LunarFormDates::monthName(m) : QString::number(m) + QStringLiteral("月"));
    return labels;
}

QStringList DatePickerState::weekdayLabels() const
{
    return {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
            QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
}

QList<int> DatePickerState::cells() const
{
    const int year = shownYear();
    QList<int> cells;
    cells.reserve(m_grid.size() * 7);
    for (const QList<int> &week : m_grid) {
        for (int day : week) {
            // Each cell is the day number with kSelected and kToday or-ed in; 0 is a padding cell
            // and never gets a flag.
            int cell = day;
            if (day > 0
                && (m_yearChoice ? m_working.year == *m_yearChoice && m_working.month == m_monthChoice && m_working.day == day
                                 : m_working.month == m_monthChoice && day == m_dayChoice))
                cell |= kSelected;
            if (day > 0 && year == m_today.year && m_monthChoice == m_today.month && day == m_today.day)
                cell |= kToday;
            cells.append(cell);
        }
    }
    return cells;
}

void DatePickerState::chooseYearIndex(int index)
{
    // Index 0 clears the year; any index past the list is ignored.
    if (index == 0)
        chooseYear(std::nullopt);
    else if (index > 0 && index <= m_years.size())
        chooseYear(m_years[index - 1]);
}

void DatePickerState::chooseYear(std::optional<int> year)
{
    m_yearChoice = year;
    rebuild();
    Q_EMIT changed();
}

void DatePickerState::chooseMonthIndex(int index)
{
    if (index >= 0 && index < m_monthValues.size())
        chooseMonth(m_monthValues[index]);
}

void DatePickerState::chooseMonth(int month)
{
    m_monthChoice = month;
    rebuild();
    Q_EMIT changed();
}

void DatePickerState::tapDay(int day)
{
    // A day past the month's length is ignored, and so is a day below 1.
    if (day < 1 || day > daysShown())
        return;
    m_dayChoice = day;
    // The working date takes shownYear even when no year is chosen; result reports separately
    // whether a year was picked.
    m_working = {shownYear(), m_monthChoice, day};
    Q_EMIT changed();
}

void DatePickerState::moveDay(int delta)
{
    // Clamping stops at the month's ends. For example, day 28 plus 3 in a 29-day lunar month lands
    // on 29.
    tapDay(std::clamp(m_dayChoice + delta, 1, daysShown()));
}

PickedDate DatePickerState::result() const
{
    return {m_working, m_yearChoice.has_value(), m_yearChoice};
}
