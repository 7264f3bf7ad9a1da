#pragma once
// The calendar tab: a month calendar whose dotted days have events, the bar that moves between
// months and years, and the events of the selected day below.
#include "mirelune_export.h"
#include "event.h"
#include "load_state.h"
#include "month_calendar_model.h"
#include "paged_list_model.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT CalendarScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MonthCalendarModel *calendar READ calendar CONSTANT)
    // The selected day's events as cards (EventCardData), in the backend's order.
    Q_PROPERTY(PagedListModel *events READ events CONSTANT)
    // The bar: "2026年" and "12月" of the focused day.
    Q_PROPERTY(QString yearText READ yearText NOTIFY focusedDayChanged)
    Q_PROPERTY(QString monthText READ monthText NOTIFY focusedDayChanged)
    Q_PROPERTY(int focusedYear READ focusedYear NOTIFY focusedDayChanged)
    Q_PROPERTY(int focusedMonth READ focusedMonth NOTIFY focusedDayChanged)
    // The year wheel's entry for the focused year.
    Q_PROPERTY(int yearIndex READ yearIndex NOTIFY focusedDayChanged)
    // "3月8日的事件" and "2个事件" (no count while the day's events are loading or failed).
    Q_PROPERTY(QString heading READ heading NOTIFY selectedDayChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(bool showDailyData READ showDailyData WRITE setShowDailyData NOTIFY showDailyDataChanged)
    // What the list area shows besides the cards: "loading", "error" (the notice), "empty" or "".
    Q_PROPERTY(QString listMode READ listMode NOTIFY listChanged)
    Q_PROPERTY(QString noticeText READ noticeText CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QStringList monthLabels READ monthLabels CONSTANT)
    Q_PROPERTY(QStringList yearLabels READ yearLabels CONSTANT)
    Q_PROPERTY(int firstYear READ firstYear CONSTANT)

public:
    explicit CalendarScreenState(QObject *parent = nullptr);

    MonthCalendarModel *calendar() const { return m_calendar; }
    PagedListModel *events() const { return m_events; }
    QDate focusedDay() const { return m_calendar->focusedDay(); }
    QDate selectedDay() const { return m_selectedDay; }
    QString yearText() const;
    QString monthText() const;
    int focusedYear() const { return focusedDay().year(); }
    int focusedMonth() const { return focusedDay().month(); }
    QString heading() const;
    QString countText() const;
    bool showDailyData() const { return m_showDailyData; }
    QString listMode() const;
    QString noticeText() const { return QStringLiteral("日历加载失败，点击重试"); }
    QString emptyText() const { return QStringLiteral("这一天没有事件"); }
    QStringList monthLabels() const;
    QStringList yearLabels() const;
    int firstYear() const { return MonthCalendarModel::firstDay().year(); }
    int yearIndex() const { return focusedYear() - firstYear(); }

    // The loaded events of a day; empty when none were loaded for it.
    QList<Event> eventsForDay(QDate day) const { return m_eventsByDay.value(day); }
    bool hasEventsFor(QDate day) const { return m_eventsByDay.contains(day); }

    // Focuses and selects today, then loads the month's marks and today's events.
    Q_INVOKABLE void start();
    // The bar's arrows (and Page Up / Page Down).
    Q_INVOKABLE void previousMonth() { shiftMonth(-1); }
    Q_INVOKABLE void nextMonth() { shiftMonth(1); }
    // The month sheet's choice (1–12) and the year wheel's (clamped to 1900–2100).
    Q_INVOKABLE void selectMonth(int month);
    Q_INVOKABLE void selectYear(int year);
    Q_INVOKABLE void selectYearAt(int index) { selectYear(firstYear() + index); }
    Q_INVOKABLE void goToToday();
    void setShowDailyData(bool show);
    // The failure notice's tap: everything on show again.
    Q_INVOKABLE void retry() { loadCalendarData(); }
    // Arrow keys: the selected day moves by days, crossing pages as needed.
    Q_INVOKABLE void moveSelection(int days);
    Q_INVOKABLE void openEvent(int row);
    // Enter on the calendar: the first event of the selected day, if any.
    Q_INVOKABLE void openFirstEvent() { openEvent(0); }

Q_SIGNALS:
    void focusedDayChanged();
    void selectedDayChanged();
    void showDailyDataChanged();
    void listChanged();

private:
    void shiftMonth(int months);
    // Shows focused's page with selected chosen; the loaded events are forgotten.
    void jumpTo(QDate focused, QDate selected);
    void setSelectedDay(QDate day);
    void onDayTapped(QDate day);
    void onPageChanged();
    void onFormatChanged();

    // Marks of the page's months, then the selected day's events.
    QCoro::Task<void> loadCalendarData();
    QCoro::Task<void> loadCalendarDays();
    QCoro::Task<void> loadDayEvents();

    MonthCalendarModel *m_calendar;
    PagedListModel *m_events;
    LoadState *m_daysLoad;
    LoadState *m_eventsLoad;
    QDate m_selectedDay;
    bool m_showDailyData = true;
    // Bumped when the switch changes: answers asked with the old setting are not kept.
    int m_dataGeneration = 0;
    QHash<QDate, QList<Event>> m_eventsByDay;
};
