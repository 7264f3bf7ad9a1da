#pragma once
// The pages of a Sunday-first month calendar (a month, two weeks or one week each) for
// MonthCalendar.qml: which day sits in which cell, which page shows a day, which days carry
// a marker. The owner decides what a tap or a page change means; this only reports them.
#include "mirelune_export.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT MonthCalendarModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Format format READ format NOTIFY formatChanged)
    // The page on show; the view follows it and reports swipes through showPage().
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int currentRowCount READ currentRowCount NOTIFY currentPageChanged)
    // Days travel to QML as Julian day numbers: no time zone can shift them.
    Q_PROPERTY(int selectedJd READ selectedJd NOTIFY selectedDayChanged)
    Q_PROPERTY(int todayJd READ todayJd NOTIFY todayChanged)
    // Bumped whenever a marker changes, so cell bindings ask hasMarker() again.
    Q_PROPERTY(int markerRevision READ markerRevision NOTIFY markersChanged)
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels CONSTANT)

public:
    enum Format { Month, TwoWeeks, Week };
    Q_ENUM(Format)
    enum Role { WeeksRole = Qt::UserRole + 1, RowCountRole, DaysRole, OriginRole, FirstRole, LastRole };

    // One week row: seven days from Sunday; an invalid date is an empty cell.
    using Row = QList<QDate>;

    static QDate firstDay() { return QDate(1900, 1, 1); }
    static QDate lastDay() { return QDate(2100, 12, 31); }
    static QDate weekStart(QDate day);

    // Page arithmetic for one format. phase shifts the two-week pages by a week so that a
    // chosen week can start a page; the other formats ignore it.
    static int pageCount(Format format, int phase = 0);
    static int pageOf(Format format, QDate day, int phase = 0);
    static QDate pageStart(Format format, int page, int phase = 0);
    // The cells of a page. Months show only their own days; the shorter formats show every day
    // of their weeks. Days outside 1900–2100 stay empty.
    static QList<Row> rows(Format format, int page, int phase = 0);
    // The day a page focuses when swiped to: the 1st of its month, or its first day in range.
    static QDate pageFocus(Format format, int page, int phase = 0);

    explicit MonthCalendarModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Format format() const { return m_format; }
    int phase() const { return m_phase; }
    int currentPage() const { return m_currentPage; }
    int currentRowCount() const;
    QDate focusedDay() const { return m_focusedDay; }
    QDate selectedDay() const { return m_selectedDay; }
    int selectedJd() const { return julian(m_selectedDay); }
    int todayJd() const { return julian(m_today); }
    int markerRevision() const { return m_markerRevision; }
    QStringList weekdayLabels() const;

    // Shows the page holding day (clamped to the range) without reporting a page change.
    void setFocusedDay(QDate day);
    void setSelectedDay(QDate day);
    void setToday(QDate day);
    // Switches format around the selected day when it is on the page, else the focused day.
    void setFormat(Format format);

    // Markers, a month at a time: days of that month with events. Months never set have none.
    void setMarkedDays(int year, int month, const QList<int> &days);
    void clearMarkers();
    bool hasMarker(QDate day) const;
    // The months (year * 12 + month - 1) with a day on the current page.
    QList<int> pageMonths() const;
    bool hasMarkersFor(int monthKey) const { return m_markedMonths.contains(monthKey); }
    bool isOnCurrentPage(QDate day) const;

    Q_INVOKABLE bool hasMarker(int jd) const { return hasMarker(QDate::fromJulianDay(jd)); }
    // "3月8日", followed by "，有事件" when the day carries a marker.
    Q_INVOKABLE QString cellName(int jd) const;
    // The view's input: a tapped day, a settled swipe, a vertical swipe (up: fewer weeks).
    Q_INVOKABLE void tapDay(int jd);
    Q_INVOKABLE void showPage(int page);
    Q_INVOKABLE void swipeFormat(bool up);

    static int monthKey(QDate day) { return day.year() * 12 + day.month() - 1; }

Q_SIGNALS:
    void formatChanged();
    void currentPageChanged();
    void selectedDayChanged();
    void todayChanged();
    void markersChanged();
    void dayTapped(QDate day);
    // A swipe settled on another page; focusedDay() is already the page's focus.
    void pageChanged(QDate focusedDay);

private:
    static int julian(QDate day) { return day.isValid() ? int(day.toJulianDay()) : 0; }
    void setCurrentPage(int page);

    Format m_format = Month;
    int m_phase = 0;
    int m_currentPage = 0;
    QDate m_focusedDay;
    QDate m_selectedDay;
    QDate m_today;
    QSet<qint64> m_marked; // Julian days
    QSet<int> m_markedMonths;
    int m_markerRevision = 0;
};
