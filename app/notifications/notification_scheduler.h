#pragma once
// Desktop notifications at each reminder's day and time while a user is signed in, through the
// desktop's notification service (org.freedesktop.Notifications on the session bus). Activating
// one opens the event's detail.
#include "mirelune_export.h"
#include "event.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>

class SharedPreferencesPlugin;

// One reminder of one event at its moment.
struct DueReminder {
    Event event;
    int daysAhead = 0;
    QDateTime at;
};

namespace NotificationTimes {
// The earliest reminder of the events due strictly after `after`, by the server's rules.
MIRELUNE_EXPORT std::optional<DueReminder> nextDue(const QList<Event> &events, const QDateTime &after);
// Every reminder due in (after, until], earliest first.
MIRELUNE_EXPORT QList<DueReminder> dueBetween(const QList<Event> &events, const QDateTime &after, const QDateTime &until);
// "今天是「妈妈生日」" or "3天后是「妈妈生日」".
MIRELUNE_EXPORT QString summaryOf(const DueReminder &due);
} // namespace NotificationTimes

class MIRELUNE_EXPORT NotificationScheduler : public QObject
{
    Q_OBJECT
public:
    // The preference key of the switch "桌面通知"; on unless stored as "false".
    static constexpr const char *kEnabledKey = "desktopNotifications";

    explicit NotificationScheduler(SharedPreferencesPlugin &preferences, QObject *parent = nullptr);
    ~NotificationScheduler() override;
    // The one the entry point made; null without one.
    static NotificationScheduler *instance();

    bool enabled() const;
    void setEnabled(bool on);
    // The events to remind of (the signed-in user's); the timer follows.
    void setEvents(const QList<Event> &events);
    QList<Event> events() const { return m_events; }
    // The next moment a notification is due, if any.
    std::optional<QDateTime> nextAt() const { return m_next; }

    // Sends what fell due up to Clock::now() and sets the timer to the next one.
    void check();
    // Reads the signed-in user's events again (on sign-in and after a change).
    void reload();

Q_SIGNALS:
    // A notification went out (tests and the console).
    void sent(qint64 eventId, const QString &summary);
    // The events were read again.
    void reloaded();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);

private:
    void onSession();
    void reschedule();
    void send(const DueReminder &due);
    QString lastFiredKey() const;
    QDateTime lastFired() const;
    void setLastFired(const QDateTime &at);

    SharedPreferencesPlugin &m_preferences;
    QList<Event> m_events;
    std::optional<QDateTime> m_next;
    QTimer m_timer;
    QHash<uint, Event> m_shown; // notification id → its event
    std::optional<qint64> m_user;
    bool m_listening = false; // ActionInvoked is connected
    int m_load = 0; // the newest read; older answers are dropped
};
