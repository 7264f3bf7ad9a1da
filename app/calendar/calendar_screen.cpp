/*
 * Drives the calendar tab: the month grid model, the list of the selected day's event cards, and
 * two load trackers whose failures switch the list to an error notice. Arrows, pickers, today, and
 * the grid's taps, swipes and format changes all end in setSelectedDay and the calendar's focused
 * day. They then start loadCalendarDays for the page's marker dots and loadDayEvents for the
 * selected day. Fetched events are kept per date in m_eventsByDay, and the list's fetcher reads
 * only that cache. Each load's result is applied only when its LoadState accepts the load's
 * generation, and a QPointer stops a coroutine whose object was destroyed while it waited.
 */
#include "calendar_screen.h"

#include "api_service.h"
#include "calendar_math.h"
#include "clock.h"
#include "event_card.h"
#include "console.h"
#include "failure.h"
#include "navigator.h"
#include "services.h"

#include <QPointer>
#include <algorithm>

namespace {

QDate firstOfMonth(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

bool inRange(QDate day)
{
    // Both bounds are inclusive.
    return day >= MonthCalendarModel::firstDay() && day <= MonthCalendarModel::lastDay();
}

QString printableOf(const std::exception &e)
{
    return asFailure(e).printable();
}

} // namespace

CalendarScreenState::CalendarScreenState(QObject *parent)
    : QObject(parent)
    , m_calendar(new MonthCalendarModel(this))
    , m_events(new PagedListModel(EventCardData::staticMetaObject, this))
    , m_daysLoad(new LoadState(this))
    , m_eventsLoad(new LoadState(this))
{
    // The list shows what is loaded for the selected day; the loads below fill it.
    m_events->setFetcher([this](int) -> QCoro::Task<PagedListModel::Page> {
        // The page index is ignored and there is never a next page. A day without a cache entry
        // yields an empty list.
        co_return PagedListModel::Page{EventCardData::fromEvents(m_eventsByDay.value(m_selectedDay)), false};
    });
    // listMode and countText depend on the list count and both load states, so each of these
    // changes re-announces the list.
    connect(m_events, &PagedListModel::countChanged, this, &CalendarScreenState::listChanged);
    connect(m_daysLoad, &LoadState::changed, this, &CalendarScreenState::listChanged);
    connect(m_eventsLoad, &LoadState::changed, this, &CalendarScreenState::listChanged);
    connect(m_calendar, &MonthCalendarModel::dayTapped, this, &CalendarScreenState::onDayTapped);
    connect(m_calendar, &MonthCalendarModel::pageChanged, this, &CalendarScreenState::onPageChanged);
    connect(m_calendar, &MonthCalendarModel::formatChanged, this, &CalendarScreenState::onFormatChanged);
}

QString CalendarScreenState::yearText() const
{
    return QStringLiteral("%1年").arg(focusedDay().year());
}

QString CalendarScreenState::monthText() const
{
    return QStringLiteral("%1月").arg(focusedDay().month());
}

QString CalendarScreenState::heading() const
{
    return QStringLiteral("%1月%2日的事件").arg(m_selectedDay.month()).arg(m_selectedDay.day());
}

QString CalendarScreenState::countText() const
{
    // No count while the day's events are unknown: "0个事件" would claim an empty day.
    const QString mode = listMode();
    // "empty" still shows a count, for example "0个事件".
    if (mode == QLatin1String("loading") || mode == QLatin1String("error"))
        return {};
    return QStringLiteral("%1个事件").arg(m_events->count());
}

QString CalendarScreenState::listMode() const
{
    // A failed load is never shown as an empty day.
    if (m_daysLoad->failed() || m_eventsLoad->failed())
        return QStringLiteral("error");
    // A missing key means not loaded yet. A loaded day without events is present with an empty
    // list, which is what separates "loading" from "empty".
    if (!m_eventsByDay.contains(m_selectedDay))
        return QStringLiteral("loading");
    // An empty string means the cards are shown.
    return m_eventsByDay.value(m_selectedDay).isEmpty() ? QStringLiteral("empty") : QString();
}

QStringList CalendarScreenState::monthLabels() const
{
    QStringList labels;
    for (int m = 1; m <= 12; ++m)
        labels.append(QStringLiteral("%1月").arg(m));
    return labels;
}

QStringList CalendarScreenState::yearLabels() const
{
    QStringList labels;
    // One label per year between the model's bounds, so yearIndex lines up with this list.
    for (int y = MonthCalendarModel::firstDay().year(); y <= MonthCalendarModel::lastDay().year(); ++y)
        labels.append(QStringLiteral("%1年").arg(y));
    return labels;
}

void CalendarScreenState::start()
{
    const QDate today = Clock::today();
    m_calendar->setToday(today);
    // setFocusedDay may change only the model's page, so focusedDayChanged is emitted below
    // explicitly.
    m_calendar->setFocusedDay(today);
    setSelectedDay(today);
    Q_EMIT focusedDayChanged();
    loadCalendarData();
}

void CalendarScreenState::shiftMonth(int months)
{
    // Starting from the 1st means addMonths never shortens the day. For example, from 31 January,
    // +1 is computed from 1 January and gives 1 February.
    const QDate focused = firstOfMonth(focusedDay()).addMonths(months);
    // Moving past either bound does nothing.
    if (!inRange(focused))
        return;
    // The selected day of month in the new month; a shorter month rolls over (31 February: 3 March).
    jumpTo(focused, rolledDate(focused.year(), focused.month(), m_selectedDay.day()));
}

void CalendarScreenState::selectMonth(int month)
{
    // Months outside 1–12 are ignored.
    if (month < 1 || month > 12)
        return;
    // The month of the year on show, for the selected day as well: a selection in another
    // year's month would list that year's events under a heading without a year.
    const int year = focusedDay().year();
    jumpTo(QDate(year, month, 1), rolledDate(year, month, m_selectedDay.day()));
}

void CalendarScreenState::selectYear(int year)
{
    year = std::clamp(year, MonthCalendarModel::firstDay().year(), MonthCalendarModel::lastDay().year());
    // 29 February of a common year rolls over to 1 March.
    jumpTo(QDate(year, focusedDay().month(), 1), rolledDate(year, m_selectedDay.month(), m_selectedDay.day()));
}

void CalendarScreenState::jumpTo(QDate focused, QDate selected)
{
    // With the cache cleared, setSelectedDay's reload shows "loading" until loadDayEvents answers.
    m_eventsByDay.clear();
    m_calendar->setFocusedDay(focused);
    // Clamped so that a rolled-over date past the range's end stays within it.
    setSelectedDay(std::clamp(selected, MonthCalendarModel::firstDay(), MonthCalendarModel::lastDay()));
    Q_EMIT focusedDayChanged();
    // The two loads start together here; they are not chained as in loadCalendarData.
    loadCalendarDays();
    loadDayEvents();
}

void CalendarScreenState::goToToday()
{
    // Same steps as start, so "today" is read again at the time of the tap.
    const QDate today = Clock::today();
    m_calendar->setToday(today);
    m_calendar->setFocusedDay(today);
    setSelectedDay(today);
    Q_EMIT focusedDayChanged();
    loadCalendarData();
}

void CalendarScreenState::setShowDailyData(bool show)
{
    if (show == m_showDailyData)
        return;
    m_showDailyData = show;
    // An events answer already in flight for the old setting is then not cached, because
    // loadDayEvents compares its captured generation.
    ++m_dataGeneration;
    m_eventsByDay.clear();
    // Marks from the old setting vanish at once rather than waiting for new ones.
    m_calendar->clearMarkers();
    m_events->reload();
    Q_EMIT showDailyDataChanged();
    loadCalendarData();
}

void CalendarScreenState::moveSelection(int days)
{
    // At either end of the range the clamp keeps the day unchanged, and nothing happens.
    const QDate day = std::clamp(m_selectedDay.addDays(days), MonthCalendarModel::firstDay(),
                                 MonthCalendarModel::lastDay());
    if (day == m_selectedDay)
        return;
    // Checked against the page shown before the move. For example, in month format, 31 March + 1
    // gives 1 April, which is off the page, so the focus moves and April's marks load.
    const bool pageChanges = !m_calendar->isOnCurrentPage(day);
    setSelectedDay(day);
    if (pageChanges) {
        m_calendar->setFocusedDay(day);
        Q_EMIT focusedDayChanged();
        loadCalendarDays();
    }
    loadDayEvents();
}

void CalendarScreenState::openEvent(int row)
{
    if (row < 0 || row >= m_events->count())
        return;
    // Without a navigator, nothing opens.
    if (Navigator *navigator = Services::navigator())
        navigator->pushScreen(QStringLiteral("EventDetailScreen"),
                              {{QStringLiteral("event"), QVariant::fromValue(m_events->itemAt<EventCardData>(row).event)}});
}

void CalendarScreenState::setSelectedDay(QDate day)
{
    const bool changed = day != m_selectedDay;
    m_selectedDay = day;
    m_calendar->setSelectedDay(day);
    // Reloaded even for the same day, so the list always reflects the cache as it is now.
    m_events->reload();
    if (changed)
        Q_EMIT selectedDayChanged();
    Q_EMIT listChanged();
}

void CalendarScreenState::onDayTapped(QDate day)
{
    setSelectedDay(day);
    // Fetched even when the day is already cached, so a tap refreshes it.
    loadDayEvents();
}

void CalendarScreenState::onPageChanged()
{
    // The model has already moved its own focus to the new page; the selection stays where it was.
    Q_EMIT focusedDayChanged();
    loadCalendarDays();
}

void CalendarScreenState::onFormatChanged()
{
    Q_EMIT focusedDayChanged();
    const QList<int> months = m_calendar->pageMonths();
    // After a format change, marks load only when some month now shown has not been fetched.
    if (std::any_of(months.begin(), months.end(), [this](int m) { return !m_calendar->hasMarkersFor(m); }))
        loadCalendarDays();
}

QCoro::Task<void> CalendarScreenState::loadCalendarData()
{
    QPointer<CalendarScreenState> self(this);
    QCoro::Task<void> days = loadCalendarDays();
    co_await std::move(days);
    // The object may have been destroyed during the await.
    if (!self)
        co_return;
    QCoro::Task<void> events = loadDayEvents();
    co_await std::move(events);
}

QCoro::Task<void> CalendarScreenState::loadCalendarDays()
{
    QPointer<CalendarScreenState> self(this);
    // begin returns this load's generation; a newer begin makes this one's finish or fail refuse.
    const int generation = m_daysLoad->begin();
    // The setting and months are captured before any suspension, so later changes do not mix into
    // this load.
    const bool daily = m_showDailyData;
    const QList<int> months = m_calendar->pageMonths();
    QList<QList<int>> answers;
    QString failure;
    try {
        for (int month : months) {
            // Each key is split as year = key / 12 and month = key % 12 + 1. For example, 24315
            // gives 2026 and April. Months are fetched one by one, and any failure abandons the
            // rest.
            QCoro::Task<QList<int>> request = ApiService::fetchCalendarDays(month / 12, month % 12 + 1, daily);
            QList<int> days = co_await std::move(request);
            if (!self)
                co_return;
            answers.append(days);
        }
    } catch (const std::exception &e) {
        failure = printableOf(e);
    } catch (...) {
        failure = Failure(QStringLiteral("未知错误")).printable();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        console(QStringLiteral("Error loading calendar days: ") + failure);
        // A month whose marks failed shows none rather than stale ones.
        if (m_daysLoad->fail(generation, failure)) {
            for (int month : months)
                m_calendar->setMarkedDays(month / 12, month % 12 + 1, {});
        }
        co_return;
    }
    // An outdated success is dropped.
    if (!m_daysLoad->finish(generation, {}))
        co_return;
    // answers has one entry per month, in the same order, because any failure left the function
    // above.
    for (qsizetype i = 0; i < months.size(); ++i)
        m_calendar->setMarkedDays(months[i] / 12, months[i] % 12 + 1, answers[i]);
}

QCoro::Task<void> CalendarScreenState::loadDayEvents()
{
    QPointer<CalendarScreenState> self(this);
    // The day and setting are captured before the request, so the answer is filed under the day it
    // was asked for.
    const QDate day = m_selectedDay;
    const int generation = m_eventsLoad->begin();
    const int dataGeneration = m_dataGeneration;
    const bool daily = m_showDailyData;
    QList<Event> events;
    QString failure;
    try {
        QCoro::Task<QList<Event>> request = ApiService::fetchCalendarEvents(day.year(), day.month(), day.day(), daily);
        events = co_await std::move(request);
    } catch (const std::exception &e) {
        failure = printableOf(e);
    } catch (...) {
        failure = Failure(QStringLiteral("未知错误")).printable();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        console(QStringLiteral("Error loading day events: ") + failure);
        // A failure leaves the cache as it was; listMode shows "error".
        m_eventsLoad->fail(generation, failure);
        co_return;
    }
    // Kept under its own date even when another day is selected by now.
    if (dataGeneration == m_dataGeneration)
        m_eventsByDay.insert(day, events);
    // The list reloads only when this load is still current and its day is still selected.
    if (m_eventsLoad->finish(generation, {}) && day == m_selectedDay)
        m_events->reload();
}
