#pragma once
// The event form: what the add and edit screens let the user describe (category, title, date,
// repeat, reminders, custom entries, description), its rules, and the event save body.
// Each editor screen's state owns one.
#include "mirelune_export.h"
#include "event_form_entries.h"
#include "form_state.h"
#include "json.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class DatePickerState;

// A date as the form holds it: numbers in the calendar named by the form's date type.
// A lunar month is negative for the leap month of that number, as the event record stores it.
struct FormDate {
    int year = 0;
    int month = 1;
    int day = 1;
    bool operator==(const FormDate &) const = default;
};

// What the date picker hands back when it closes with a result.
struct PickedDate {
    FormDate date;
    bool hasYear = true;
    std::optional<int> selectedYear;
};

class EventForm;

// Marks the form as saving while it lives (the whole of a save); the form may be gone by the end.
class MIRELUNE_EXPORT SavingScope
{
public:
    explicit SavingScope(EventForm *form);
    ~SavingScope();
    SavingScope(const SavingScope &) = delete;
    SavingScope &operator=(const SavingScope &) = delete;

private:
    QPointer<EventForm> m_form;
};

class MIRELUNE_EXPORT EventForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by an editor screen")

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString titleError READ titleError NOTIFY titleChanged)
    Q_PROPERTY(QString titleCounter READ titleCounter NOTIFY titleChanged)
    Q_PROPERTY(bool titleTooLong READ titleTooLong NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)

    Q_PROPERTY(int selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY categoryChanged)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY categoryChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY categoryChanged)
    Q_PROPERTY(QColor categoryColor READ categoryColor NOTIFY categoryChanged)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)

    Q_PROPERTY(QString dateType READ dateType WRITE setDateType NOTIFY dateChanged)
    Q_PROPERTY(bool lunar READ isLunar NOTIFY dateChanged)
    Q_PROPERTY(bool hasSelectedYear READ hasSelectedYear NOTIFY dateChanged)
    Q_PROPERTY(int year READ year NOTIFY dateChanged)
    Q_PROPERTY(int month READ month NOTIFY dateChanged)
    Q_PROPERTY(int day READ day NOTIFY dateChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY dateChanged)
    Q_PROPERTY(QString lunarPreview READ lunarPreview NOTIFY dateChanged)
    Q_PROPERTY(bool lunarPreviewWarning READ lunarPreviewWarning NOTIFY dateChanged)

    Q_PROPERTY(QString repeatType READ repeatType NOTIFY repeatChanged)
    Q_PROPERTY(int repeatIndex READ repeatIndex NOTIFY repeatChanged)
    Q_PROPERTY(QString repeatLabel READ repeatLabel NOTIFY repeatChanged)
    Q_PROPERTY(bool customRepeat READ isCustomRepeat NOTIFY repeatChanged)
    Q_PROPERTY(int repeatInterval READ repeatInterval NOTIFY repeatChanged)
    Q_PROPERTY(QString repeatUnit READ repeatUnit NOTIFY repeatChanged)
    Q_PROPERTY(int unitIndex READ unitIndex NOTIFY repeatChanged)
    Q_PROPERTY(QStringList repeatLabels READ repeatLabels CONSTANT)
    Q_PROPERTY(QStringList unitLabels READ unitLabels CONSTANT)
    Q_PROPERTY(QString intervalNote READ intervalNote NOTIFY repeatChanged)

    Q_PROPERTY(ReminderEntryModel *reminders READ reminders CONSTANT)
    Q_PROPERTY(CustomEntryModel *customFields READ customFields CONSTANT)
    Q_PROPERTY(QVariantList notificationOptions READ notificationOptions CONSTANT)
    Q_PROPERTY(bool canAddReminder READ canAddReminder NOTIFY remindersCountChanged)
    Q_PROPERTY(QString reminderNote READ reminderNote NOTIFY remindersCountChanged)

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)

public:
    // The reference backend's limits, known here so that the form says so at the field; its
    // own message still shows should a backend draw them elsewhere.
    static constexpr int kTitleLimit = 100;      // characters
    static constexpr int kTitleCounterFrom = 90; // the counter shows from here on
    static constexpr int kReminderLimit = 10;
    static constexpr int kDaysLimit = ReminderEntry::kDaysLimit;
    static constexpr int kIntervalLimit = 999;

    explicit EventForm(QObject *parent = nullptr);
    ~EventForm() override;

    // ---- option lists ----
    static const QStringList &repeatValues();  // "NONE" ... "CUSTOM"
    static const QStringList &unitValues();    // "DAYS" ... "YEARS"
    static const QStringList &channelValues(); // "sms", "voice", "wechat", "email"
    // "DAILY" for "DAYS", ...; the type a custom repeat in that unit is sent as.
    static QString typeOfUnit(const QString &unit);
    // "DAYS" for "DAILY", ...; "DAYS" for anything else.
    static QString unitOfType(const QString &type);

    // ---- text ----
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString titleError() const;
    // "95 / 100" near and past the limit, else empty.
    QString titleCounter() const;
    bool titleTooLong() const;
    QString description() const { return m_description; }
    void setDescription(const QString &description);
    // The title must not be empty (spaces count as text) nor longer than the limit; the
    // message shows from now on.
    Q_INVOKABLE bool validate();

    // ---- category ----
    int selectedCategory() const { return m_category; }
    void setSelectedCategory(int id);
    Q_INVOKABLE void chooseCategoryIndex(int index);
    int categoryIndex() const;
    QString categoryName() const;
    QColor categoryColor() const;
    QVariantList categories() const;

    // ---- date ----
    QString dateType() const { return m_lunar ? QStringLiteral("lunar") : QStringLiteral("solar"); }
    // "solar" or "lunar"; the numbers stay (a leap month becomes its ordinary month in the
    // solar calendar, and a day past the solar month's end rolls over like any solar date).
    void setDateType(const QString &type);
    bool isLunar() const { return m_lunar; }
    bool hasSelectedYear() const { return m_hasYear; }
    int year() const { return m_date.year; }
    int month() const { return m_date.month; }
    int day() const { return m_date.day; }
    FormDate date() const { return m_date; }
    // Sets the date's numbers in the current calendar. A solar date rolls over past its month's
    // end (2023-02-29 is 1 March 2023); a lunar date is kept as given.
    void setDate(const FormDate &date, bool hasYear);
    QString dateText() const;
    // Lunar dates only: the solar day(s) this date falls on, or why it has none.
    QString lunarPreview() const { return m_preview; }
    bool lunarPreviewWarning() const { return m_previewWarning; }

    // A fresh picker on the form's current date (the previous one is dropped).
    Q_INVOKABLE DatePickerState *createDatePicker();
    // The picker's result applied: its date and year choice, then the chosen year with a
    // roll-over of a day the year lacks.
    Q_INVOKABLE void applyDatePicker(DatePickerState *picker);
    void applyPickedDate(const PickedDate &picked);

    // ---- repeat ----
    QString repeatType() const { return m_repeatType; }
    // The repeat control: sets the type; a preset resets interval and unit, "CUSTOM" raises
    // the interval to at least 1.
    Q_INVOKABLE void chooseRepeat(const QString &value);
    Q_INVOKABLE void chooseRepeatIndex(int index);
    int repeatIndex() const { return int(repeatValues().indexOf(m_repeatType)); }
    QString repeatLabel() const;
    bool isCustomRepeat() const { return m_repeatType == QStringLiteral("CUSTOM"); }
    int repeatInterval() const { return m_repeatInterval; }
    Q_INVOKABLE void incrementInterval();
    Q_INVOKABLE void decrementInterval();
    QString repeatUnit() const { return m_repeatUnit; }
    Q_INVOKABLE void setRepeatUnit(const QString &unit);
    Q_INVOKABLE void chooseUnitIndex(int index);
    // Why plus does nothing at the largest interval, else empty.
    QString intervalNote() const;
    int unitIndex() const { return int(unitValues().indexOf(m_repeatUnit)); }
    QStringList repeatLabels() const;
    QStringList unitLabels() const;
    // Loading an event: the stored values as they are, without the control's rules.
    void setRepeat(const QString &type, int interval, const QString &unit);

    // ---- reminders ----
    ReminderEntryModel *reminders() const { return m_reminders; }
    QVariantList notificationOptions() const;
    // Adds nothing once there are as many as the backend keeps.
    Q_INVOKABLE void addReminderConfig();
    bool canAddReminder() const { return m_reminders->count() < kReminderLimit; }
    // Why no more can be added, else empty.
    QString reminderNote() const;
    Q_INVOKABLE void removeReminderConfig(int id);
    // key: "reminderDays" (number), "reminderTime" (text), "reminderOrder" (number) or
    // "notificationTypes" (list of text); an unknown id or key changes nothing.
    Q_INVOKABLE void updateReminderConfig(int id, const QString &key, const QVariant &value);
    // Up to the backend's largest number of days ahead.
    Q_INVOKABLE void incrementReminderDays(int id);
    Q_INVOKABLE void decrementReminderDays(int id);
    // Selects or clears a channel; clearing the last one selects "sms".
    Q_INVOKABLE void toggleChannel(int id, const QString &channel);
    // {"hour", "minute"} read from the entry's time, or an empty map when it does not read
    // as two whole numbers (the time picker then stays shut).
    Q_INVOKABLE QVariantMap timeOf(int id) const;
    Q_INVOKABLE void setReminderTime(int id, int hour, int minute);

    // ---- custom entries ----
    CustomEntryModel *customFields() const { return m_customFields; }
    Q_INVOKABLE void addCustomField();
    Q_INVOKABLE void removeCustomField(int id);
    // key: "key" or "value".
    Q_INVOKABLE void updateCustomField(int id, const QString &key, const QString &value);

    // ---- saving ----
    bool isLoading() const { return m_state.loading(); }
    void setLoading(bool loading);
    // The event save body, keys in the order the backend reads them. An update also marks
    // every custom entry new and asks for the old ones to be deleted.
    Json saveBody(qint64 userId, bool update) const;

Q_SIGNALS:
    void titleChanged();
    void descriptionChanged();
    void categoryChanged();
    void dateChanged();
    void repeatChanged();
    void remindersCountChanged();
    void loadingChanged();

private:
    void updatePreview();

    // The title's message and the saving flag.
    FormState m_state;
    QString m_title;
    QString m_description;
    int m_category = 1;
    bool m_lunar = false;
    bool m_hasYear = true;
    FormDate m_date;
    QString m_preview;
    bool m_previewWarning = false;
    QString m_repeatType = QStringLiteral("NONE");
    int m_repeatInterval = 0;
    QString m_repeatUnit = QStringLiteral("DAYS");
    ReminderEntryModel *m_reminders;
    CustomEntryModel *m_customFields;
    QPointer<DatePickerState> m_picker;
};
