/*
 * Presents the calendar as a list of pages, one model row per page, in month, week or two-week
 * format. Static helpers convert between days and page numbers. Month pages count months since
 * firstDay's year, and week pages count weeks from a Sunday anchor. Two-week pages add a phase of
 * 0 or 1 that moves the anchor a week earlier, so a chosen week can start a page. data builds each
 * page's grid on demand from rows, leaving invalid dates for cells outside the month or the range.
 * The instance tracks the current page, the focused, selected and today's days, and marked days as
 * Julian numbers per fetched month.
 */
#include "month_calendar_model.h"

#include <algorithm>

namespace {

constexpr int kDaysPerWeek = 7;

// The Sunday before 1 January 1900: the first week row of every week page.
qint64 weekAnchor()
{
    return MonthCalendarModel::weekStart(MonthCalendarModel::firstDay()).toJulianDay();
}

int weeksPerPage(MonthCalendarModel::Format format)
{
    // Month format also gives 1 here, but this is only used for week formats.
    return format == MonthCalendarModel::TwoWeeks ? 2 : 1;
}

// The first Sunday of page 0 in a week format; a two-week phase starts it a week earlier.
qint64 pageAnchor(MonthCalendarModel::Format format, int phase)
{
    // Only the phase's parity counts, and it matters only for two-week pages.
    return weekAnchor() - (format == MonthCalendarModel::TwoWeeks ? kDaysPerWeek * (phase & 1) : 0);
}

QDate clampedDay(QDate day)
{
    // An invalid day maps to the first page.
    if (!day.isValid())
        return MonthCalendarModel::firstDay();
    return std::clamp(day, MonthCalendarModel::firstDay(), MonthCalendarModel::lastDay());
}

QString weekdayLabel(int dayOfWeek)
{
    static const QStringList labels = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                       QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                       QStringLiteral("日")};
    // Qt numbers weekdays 1 (Monday) to 7 (Sunday), so Sunday picks "日".
    return labels.at(dayOfWeek - 1);
}

} // namespace

QDate MonthCalendarModel::weekStart(QDate day)
{
    // Sunday's 7 % 7 is 0, so a Sunday is its own week start. A Wednesday (3) goes back three
    // days.
    return day.addDays(-(day.dayOfWeek() % kDaysPerWeek));
}

int MonthCalendarModel::pageCount(Format format, int phase)
{
    // Page numbers run from 0 to the page holding lastDay.
    return pageOf(format, lastDay(), phase) + 1;
}

int MonthCalendarModel::pageOf(Format format, QDate day, int phase)
{
    day = clampedDay(day);
    if (format == Month)
        return (day.year() - firstDay().year()) * 12 + day.month() - 1;
    const qint64 days = weekStart(day).toJulianDay() - pageAnchor(format, phase);
    // For example, in two-week format with phase 0, a week starting 21 days after the anchor is on
    // page 21 / 14 = 1.
    return int(days / (kDaysPerWeek * weeksPerPage(format)));
}

QDate MonthCalendarModel::pageStart(Format format, int page, int phase)
{
    // Out-of-range pages are clamped to the first or last page.
    page = std::clamp(page, 0, pageCount(format, phase) - 1);
    if (format == Month)
        return QDate(firstDay().year() + page / 12, page % 12 + 1, 1);
    return QDate::fromJulianDay(pageAnchor(format, phase) + qint64(page) * kDaysPerWeek * weeksPerPage(format));
}

QList<MonthCalendarModel::Row> MonthCalendarModel::rows(Format format, int page, int phase)
{
    const QDate start = pageStart(format, page, phase);
    QList<Row> result;
    if (format == Month) {
        const QDate end = start.addDays(start.daysInMonth() - 1);
        // Rows run from the Sunday on or before the 1st until a week starts after the month's last
        // day. Other months' days are left invalid.
        for (QDate week = weekStart(start); week <= end; week = week.addDays(kDaysPerWeek)) {
            Row row;
            for (int i = 0; i < kDaysPerWeek; ++i) {
                const QDate day = week.addDays(i);
                row.append(day.month() == start.month() ? day : QDate());
            }
            result.append(row);
        }
        return result;
    }
    for (int w = 0; w < weeksPerPage(format); ++w) {
        Row row;
        for (int i = 0; i < kDaysPerWeek; ++i) {
            const QDate day = start.addDays(w * kDaysPerWeek + i);
            // Week cells before firstDay or after lastDay are left empty.
            row.append(day >= firstDay() && day <= lastDay() ? day : QDate());
        }
        result.append(row);
    }
    return result;
}

QDate MonthCalendarModel::pageFocus(Format format, int page, int phase)
{
    // A week page that starts before firstDay is focused on firstDay instead.
    return std::max(pageStart(format, page, phase), firstDay());
}

MonthCalendarModel::MonthCalendarModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_focusedDay(firstDay())
{
}

int MonthCalendarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : pageCount(m_format, m_phase);
}

QVariant MonthCalendarModel::data(const QModelIndex &index, int role) const
{
    // Each call rebuilds the page's rows; nothing is cached.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QList<Row> pageRows = rows(m_format, index.row(), m_phase);
    if (role == RowCountRole)
        return int(pageRows.size());
    if (role == OriginRole)
        return pageRows.isEmpty() ? 0 : int(weekStart(pageStart(m_format, index.row(), m_phase)).toJulianDay());
    if (role == FirstRole || role == LastRole) {
        // The shown days are one run: the first and last valid cells.
        int first = 0;
        int last = 0;
        for (const Row &row : pageRows) {
            for (const QDate &day : row) {
                if (!day.isValid())
                    continue;
                // first stays 0 until a valid cell is seen; a page without valid cells returns 0
                // for both roles.
                if (first == 0)
                    first = julian(day);
                last = julian(day);
            }
        }
        return role == FirstRole ? first : last;
    }
    if (role == DaysRole) {
        // Only the shown days, each with its grid place, so the view makes no item for an empty cell.
        QVariantList days;
        days.reserve(pageRows.size() * kDaysPerWeek);
        for (int r = 0; r < pageRows.size(); ++r) {
            for (int c = 0; c < pageRows[r].size(); ++c) {
                const QDate &day = pageRows[r][c];
                if (day.isValid())
                    days.append(QVariantMap{{QStringLiteral("jd"), julian(day)},
                                            {QStringLiteral("day"), QString::number(day.day())},
                                            {QStringLiteral("row"), r},
                                            {QStringLiteral("column"), c}});
            }
        }
        return days;
    }
    if (role != WeeksRole)
        return {};
    QVariantList weeks;
    weeks.reserve(pageRows.size());
    for (const Row &row : pageRows) {
        QVariantList cells;
        cells.reserve(row.size());
        // Unlike DaysRole, empty cells are kept here, with day 0.
        for (const QDate &day : row)
            cells.append(QVariantMap{{QStringLiteral("jd"), julian(day)},
                                     {QStringLiteral("day"), day.isValid() ? day.day() : 0}});
        weeks.append(QVariant(cells));
    }
    return weeks;
}

QHash<int, QByteArray> MonthCalendarModel::roleNames() const
{
    return {{WeeksRole, "weeks"}, {RowCountRole, "weekCount"}, {DaysRole, "days"},
            {OriginRole, "originJd"}, {FirstRole, "firstJd"}, {LastRole, "lastJd"}};
}

int MonthCalendarModel::currentRowCount() const
{
    if (m_format != Month)
        return weeksPerPage(m_format);
    const QDate start = pageStart(Month, m_currentPage);
    const QDate end = start.addDays(start.daysInMonth() - 1);
    // For example, a 31-day month starting on a Saturday: (start + 29 − (start − 6)) / 7 = 5, plus
    // 1 gives 6 rows.
    return int((weekStart(end).toJulianDay() - weekStart(start).toJulianDay()) / kDaysPerWeek) + 1;
}

QStringList MonthCalendarModel::weekdayLabels() const
{
    QStringList labels;
    // The grid starts on Sunday, so the labels run 日, 一, …, 六.
    for (int i = 0; i < kDaysPerWeek; ++i)
        labels.append(weekdayLabel(weekStart(firstDay()).addDays(i).dayOfWeek()));
    return labels;
}

void MonthCalendarModel::setFocusedDay(QDate day)
{
    m_focusedDay = clampedDay(day);
    // Only the page change is signalled; callers announce the new focus themselves.
    setCurrentPage(pageOf(m_format, m_focusedDay, m_phase));
}

void MonthCalendarModel::setSelectedDay(QDate day)
{
    if (day == m_selectedDay)
        return;
    m_selectedDay = day;
    Q_EMIT selectedDayChanged();
}

void MonthCalendarModel::setToday(QDate day)
{
    if (day == m_today)
        return;
    m_today = day;
    Q_EMIT todayChanged();
}

void MonthCalendarModel::setFormat(Format format)
{
    if (format == m_format)
        return;
    // The selected day stays in view if it is on the current page; otherwise the focused day does.
    const QDate focus = m_selectedDay.isValid() && isOnCurrentPage(m_selectedDay) ? m_selectedDay : m_focusedDay;
    // A reset is needed because the page count and every page's content change.
    beginResetModel();
    m_format = format;
    // Two-week pages start at the focused week, whichever parity it has.
    m_phase = int(((weekStart(focus).toJulianDay() - weekAnchor()) / kDaysPerWeek) % 2);
    m_focusedDay = focus;
    m_currentPage = pageOf(m_format, focus, m_phase);
    endResetModel();
    Q_EMIT formatChanged();
    Q_EMIT currentPageChanged();
}

void MonthCalendarModel::setMarkedDays(int year, int month, const QList<int> &days)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return;
    const qint64 firstJd = first.toJulianDay();
    // Old marks for the month are removed first, so a fetch replaces them instead of adding to
    // them.
    for (int d = 1; d <= first.daysInMonth(); ++d)
        m_marked.remove(firstJd + d - 1);
    for (int d : days) {
        // Day numbers outside the month, such as 31 for April, are ignored.
        if (d >= 1 && d <= first.daysInMonth())
            m_marked.insert(firstJd + d - 1);
    }
    // The month counts as fetched even when it has no marked days.
    m_markedMonths.insert(monthKey(first));
    // m_markerRevision goes up on every marker change.
    ++m_markerRevision;
    Q_EMIT markersChanged();
}

void MonthCalendarModel::clearMarkers()
{
    // Nothing is emitted when there is nothing to clear.
    if (m_marked.isEmpty() && m_markedMonths.isEmpty())
        return;
    m_marked.clear();
    m_markedMonths.clear();
    ++m_markerRevision;
    Q_EMIT markersChanged();
}

bool MonthCalendarModel::hasMarker(QDate day) const
{
    return day.isValid() && m_marked.contains(day.toJulianDay());
}

QList<int> MonthCalendarModel::pageMonths() const
{
    QList<int> months;
    for (const Row &row : rows(m_format, m_currentPage, m_phase)) {
        for (const QDate &day : row) {
            // Months appear in order of first appearance. A month page gives one month; a week
            // that spans two months gives both.
            if (day.isValid() && !months.contains(monthKey(day)))
                months.append(monthKey(day));
        }
    }
    return months;
}

bool MonthCalendarModel::isOnCurrentPage(QDate day) const
{
    return day.isValid() && day >= firstDay() && day <= lastDay() && pageOf(m_format, day, m_phase) == m_currentPage;
}

QString MonthCalendarModel::cellName(int jd) const
{
    const QDate day = QDate::fromJulianDay(jd);
    if (!day.isValid())
        return {};
    // For example "3月8日", with a suffix when the day has a marker.
    QString name = QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    if (hasMarker(day))
        name += QStringLiteral("，有事件");
    return name;
}

void MonthCalendarModel::tapDay(int jd)
{
    const QDate day = QDate::fromJulianDay(jd);
    // A jd of zero or less is rejected before the range check.
    if (jd <= 0 || day < firstDay() || day > lastDay())
        return;
    Q_EMIT dayTapped(day);
}

void MonthCalendarModel::showPage(int page)
{
    // Out-of-range pages and the page already shown are ignored.
    if (page < 0 || page >= rowCount() || page == m_currentPage)
        return;
    // The focus moves to the page's first day, clamped to firstDay.
    m_focusedDay = pageFocus(m_format, page, m_phase);
    m_currentPage = page;
    Q_EMIT currentPageChanged();
    // The page is set before pageChanged, so a listener that calls pageMonths sees the new page.
    Q_EMIT pageChanged(m_focusedDay);
}

void MonthCalendarModel::swipeFormat(bool up)
{
    // Swiping up goes Month → TwoWeeks → Week, and swiping down goes back; a swipe past either end
    // does nothing.
    if (up && m_format != Week)
        setFormat(m_format == Month ? TwoWeeks : Week);
    else if (!up && m_format != Month)
        setFormat(m_format == Week ? TwoWeeks : Month);
}

void MonthCalendarModel::setCurrentPage(int page)
{
    // The same page emits nothing.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    Q_EMIT currentPageChanged();
}
