#pragma once
// The date picker dialog: a year list (with "不选年份"), a month list, and the week rows of the
// month on show, Monday first. It deals in numbers; the form says which calendar they are in.
// Solar months are laid out by the Gregorian calendar; lunar months by their own days (29 or
// 30, from their first solar day), with the year's leap month in the month list, or every leap
// month when no year is chosen.
#include "mirelune_export.h"
#include "event_form.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MIRELUNE_EXPORT DatePickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the event form")

    Q_PROPERTY(bool lunar READ isLunar CONSTANT)
    Q_PROPERTY(QStringList yearLabels READ yearLabels CONSTANT)
    Q_PROPERTY(int yearIndex READ yearIndex NOTIFY changed)
    Q_PROPERTY(QStringList monthLabels READ monthLabels NOTIFY changed)
    Q_PROPERTY(int monthIndex READ monthIndex NOTIFY changed)
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels CONSTANT)
    // The week rows as one list of cells, seven a row: the day number (0 for a blank cell),
    // plus kSelected and kToday as flags.
    Q_PROPERTY(QList<int> cells READ cells NOTIFY changed)
    Q_PROPERTY(int selectedFlag READ selectedFlag CONSTANT)
    Q_PROPERTY(int todayFlag READ todayFlag CONSTANT)
    Q_PROPERTY(int dayChoice READ dayChoice NOTIFY changed)

public:
    DatePickerState(bool lunar, const FormDate &date, bool hasYear, QObject *parent = nullptr);

    // Gregorian month arithmetic; a missing year stands for the current year.
    static int getDaysInMonth(std::optional<int> year, int month);
    // Monday 1 ... Sunday 7.
    static int getFirstDayOfWeek(std::optional<int> year, int month);
    // Week rows of seven cells, Monday first, 0 for a blank cell; four to six rows.
    static QList<QList<int>> generateCalendarGrid(std::optional<int> year, int month);

    bool isLunar() const { return m_lunar; }
    QStringList yearLabels() const;
    int yearIndex() const;
    QStringList monthLabels() const;
    int monthIndex() const { return int(m_monthValues.indexOf(m_monthChoice)); }
    QStringList weekdayLabels() const;
    static constexpr int kSelected = 0x100;
    static constexpr int kToday = 0x200;
    QList<int> cells() const;
    int selectedFlag() const { return kSelected; }
    int todayFlag() const { return kToday; }
    int dayChoice() const { return m_dayChoice; }

    // Index 0 is "不选年份".
    Q_INVOKABLE void chooseYearIndex(int index);
    Q_INVOKABLE void chooseMonthIndex(int index);
    void chooseYear(std::optional<int> year);
    void chooseMonth(int month);
    // A day of the month on show becomes the day choice and the working date.
    Q_INVOKABLE void tapDay(int day);
    // The arrow keys: the day choice moved by delta days, kept inside the month on show.
    Q_INVOKABLE void moveDay(int delta);

    FormDate workingDate() const { return m_working; }
    std::optional<int> yearChoice() const { return m_yearChoice; }
    int monthChoice() const { return m_monthChoice; }
    PickedDate result() const;
    // The week rows on show (day numbers, 0 blank).
    QList<QList<int>> grid() const { return m_grid; }

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    int shownYear() const; // the year choice, or the current (lunar) year
    int daysShown() const;

    bool m_lunar;
    FormDate m_working;
    std::optional<int> m_yearChoice;
    int m_monthChoice;
    int m_dayChoice;
    QList<int> m_years;       // the years after "不选年份"
    QList<int> m_monthValues; // negative: a leap month
    QList<QList<int>> m_grid;
    FormDate m_today;         // in the picker's calendar
};
