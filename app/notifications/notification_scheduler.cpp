/*
 * Works out when reminders fall due and shows them as desktop notifications over the session
 * D-Bus. The NotificationTimes functions take no state: they walk the reminder configs of active
 * events and ask cal::nextFireAfter for the moments. NotificationScheduler keeps the signed-in
 * user's events, fetched by reload, and a single-shot timer that reschedule sets for the next due
 * moment. It also stores a per-user "last fired" second in preferences. check sends everything due
 * between that stored moment and now, advances it, and reschedules. A click on a shown
 * notification raises a window and opens the event's detail screen.
 */
#include "notification_scheduler.h"

#include "api_service.h"
#include "auth_service.h"
#include "clock.h"
#include "console.h"
#include "failure.h"
#include "navigator.h"
#include "preferences.h"
#include "services.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QWindow>
#include <algorithm>

namespace {

namespace cal = mirelune::cal;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kIcon = QStringLiteral("io.github.mirelune.Mirelune");
// The timer is set at most this far ahead, so a clock changed or a machine woken from sleep
// is noticed within it.
constexpr qint64 kLongestWaitMs = 60 * 60 * 1000;
// Set by each constructor, so the most recently built scheduler wins. It is cleared by the
// destructor only while it still points at that object.
NotificationScheduler *s_instance = nullptr;

QDateTime fromEpoch(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds);
}

// Calls visit(event, rule, days ahead, second of the day) for every well-formed reminder of the
// active events.
template<typename Visit>
void forEachReminder(const QList<Event> &events, const QDate &today, Visit visit)
{
    for (const Event &event : events) {
        // An event without a status counts as active; any status other than "ACTIVE" is skipped.
        if (event.status.value_or(QStringLiteral("ACTIVE")) != QStringLiteral("ACTIVE"))
            continue;
        const auto rule = event.dateRule(today);
        if (!rule)
            continue;
        for (const ReminderConfig &config : event.reminderConfigs.value_or(QList<ReminderConfig>())) {
            // Reminder configs whose firing() is empty are skipped silently.
            if (const auto firing = config.firing())
                visit(event, *rule, firing->daysAhead, firing->secondOfDay);
        }
    }
}

} // namespace

namespace NotificationTimes {

QList<DueReminder> dueBetween(const QList<Event> &events, const QDateTime &after, const QDateTime &until)
{
    QList<DueReminder> due;
    const int64_t to = until.toSecsSinceEpoch();
    forEachReminder(events, after.date(), [&](const Event &event, const cal::DateRule &rule, int days, int sec) {
        // Every time of this reminder in the span, not only the first.
        int64_t t = after.toSecsSinceEpoch();
        // Each moment found becomes the new lower bound, so a rule that fires twice in the span
        // yields two entries. The loop ends when nextFireAfter has no further moment or the next
        // one lies past `until`.
        while (const auto at = cal::nextFireAfter(rule, days, sec, t)) {
            if (*at > to)
                break;
            due.append({event, days, fromEpoch(*at)});
            t = *at;
        }
    });
    // A stable sort keeps reminders with the same moment in the order of the event list, and that
    // is the order in which check sends them.
    std::stable_sort(due.begin(), due.end(), [](const DueReminder &a, const DueReminder &b) { return a.at < b.at; });
    return due;
}

std::optional<DueReminder> nextDue(const QList<Event> &events, const QDateTime &after)
{
    std::optional<DueReminder> best;
    forEachReminder(events, after.date(), [&](const Event &event, const cal::DateRule &rule, int days, int sec) {
        const auto at = cal::nextFireAfter(rule, days, sec, after.toSecsSinceEpoch());
        // The strict < keeps the first reminder found when several share the earliest moment.
        if (at && (!best || fromEpoch(*at) < best->at))
            best = DueReminder{event, days, fromEpoch(*at)};
    });
    return best;
}

QString summaryOf(const DueReminder &due)
{
    return due.event.reminderText(due.daysAhead);
}

} // namespace NotificationTimes

NotificationScheduler::NotificationScheduler(SharedPreferencesPlugin &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    // The timer is single-shot because reschedule restarts it after every check. The final
    // onSession call picks up a session that already exists, so a scheduler created after sign-in
    // starts right away.
    s_instance = this;
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NotificationScheduler::check);
    connect(&Services::auth(), &AuthService::sessionChanged, this, &NotificationScheduler::onSession);
    connect(&EventChanges::instance(), &EventChanges::changed, this, &NotificationScheduler::reload);
    onSession();
}

NotificationScheduler::~NotificationScheduler()
{
    // The profile menu asks for the instance later: it must not find a gone one.
    if (s_instance == this)
        s_instance = nullptr;
}

NotificationScheduler *NotificationScheduler::instance()
{
    return s_instance;
}

bool NotificationScheduler::enabled() const
{
    // Any stored value other than "false" counts as on, and so does a missing value.
    return m_preferences.getString(QString::fromLatin1(kEnabledKey)).value_or(QStringLiteral("true")) != QStringLiteral("false");
}

void NotificationScheduler::setEnabled(bool on)
{
    m_preferences.setString(QString::fromLatin1(kEnabledKey), on ? QStringLiteral("true") : QStringLiteral("false"));
    // Switched on: what fell due while it was off stays unsent.
    if (on && m_user)
        setLastFired(Clock::now());
    reschedule();
}

void NotificationScheduler::onSession()
{
    const AuthService &auth = Services::auth();
    const std::optional<qint64> user = auth.isLoggedIn() ? std::optional<qint64>(auth.currentUser()->id) : std::nullopt;
    // The same user, or still nobody, returns at once, so repeated sessionChanged signals neither
    // clear the events nor read them again.
    if (user == m_user)
        return;
    m_user = user;
    m_events.clear();
    // Raising m_load makes any read still in flight for the previous user drop its answer.
    ++m_load;
    if (!m_user) {
        reschedule();
        return;
    }
    // Reminders of times before this sign-in (or before a restart) are not sent late.
    if (lastFired() < Clock::now())
        setLastFired(Clock::now());
    reschedule();
    reload();
}

void NotificationScheduler::reload()
{
    if (!m_user)
        return;
    // Each call takes a fresh number. The answer is used only if no newer reload or session change
    // has happened since, and only if the scheduler still exists, which the QPointer checks after
    // the await.
    const int load = ++m_load;
    QPointer<NotificationScheduler> self(this);
    // self and load are passed as parameters rather than captured, so they live in the coroutine
    // frame and outlast the temporary lambda that the coroutine suspends inside.
    [](QPointer<NotificationScheduler> self, int load) -> QCoro::Task<void> {
        QList<Event> events;
        try {
            // Events of every day too: the list leaves them out, their reminders count.
            QCoro::Task<QList<Event>> request = ApiService::getAllActiveEvents();
            events = co_await std::move(request);
        } catch (const std::exception &e) {
            // On failure the previous events and the current timer stay in place.
            console(QStringLiteral("桌面通知: 读取事件失败: ") + asFailure(e).printable());
            co_return;
        }
        if (!self || self->m_load != load)
            co_return;
        self->setEvents(events);
        Q_EMIT self->reloaded();
    }(self, load);
}

void NotificationScheduler::setEvents(const QList<Event> &events)
{
    m_events = events;
    reschedule();
}

void NotificationScheduler::check()
{
    if (!m_user || !enabled()) {
        reschedule();
        return;
    }
    const QDateTime now = Clock::now();
    const QDateTime from = lastFired();
    // For example, with lastFired at 09:00 and now at 09:30, reminders in (09:00, 09:30] are sent
    // and the stored moment becomes 09:30. If the stored moment is not before now, nothing is
    // sent.
    if (from < now) {
        // The moment is stored before sending: a crash in between loses one notification rather
        // than repeating it at every start.
        setLastFired(now);
        for (const DueReminder &due : NotificationTimes::dueBetween(m_events, from, now))
            send(due);
    }
    reschedule();
}

void NotificationScheduler::reschedule()
{
    m_timer.stop();
    m_next.reset();
    if (!m_user || !enabled())
        return;
    const QDateTime now = Clock::now();
    // Starting from the later of now and the stored moment keeps a reminder that was already sent
    // from being chosen again.
    const QDateTime from = std::max(now, lastFired());
    const std::optional<DueReminder> due = NotificationTimes::nextDue(m_events, from);
    if (!due)
        return;
    m_next = due->at;
    // A reminder three hours away sets the timer to one hour; check then finds nothing to send and
    // sets it again. A moment already past clamps to 0 and fires at once. The clamp also keeps the
    // value inside int.
    m_timer.start(int(std::clamp<qint64>(now.msecsTo(due->at), 0, kLongestWaitMs)));
}

void NotificationScheduler::send(const DueReminder &due)
{
    // The bus is joined at the first notification, not at every start.
    if (!m_listening) {
        // m_listening holds the result of connect, so a connect that failed is tried again at the
        // next send.
        m_listening = QDBusConnection::sessionBus().connect(kService, kPath, kService, QStringLiteral("ActionInvoked"),
                                                            this, SLOT(onActionInvoked(uint, QString)));
    }
    const QString summary = NotificationTimes::summaryOf(due);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // These are the Notify arguments in the notification specification's order: application name,
    // replaces-id 0 for a new notification, icon, summary, body, action key/label pairs, empty
    // hints, and timeout -1 for the server's default.
    call << QStringLiteral("Mirelune") << uint(0) << kIcon << summary << due.event.dateText()
         << QStringList{QStringLiteral("default"), QStringLiteral("查看")} << QVariantMap() << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The event is copied into the callback, so the reply can be paired with it even if m_events
    // has been replaced before the bus answers.
    const Event event = due.event;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, event](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            console(QStringLiteral("桌面通知发送失败: ") + reply.error().message());
            return;
        }
        // Only notifications that the server acknowledged with an id can be clicked through. Their
        // entries stay in m_shown until they are clicked.
        m_shown.insert(reply.value(), event);
    });
    console(QStringLiteral("桌面通知: ") + summary);
    // This is emitted as soon as the call is queued, before the bus answers, so it is also emitted
    // when delivery then fails.
    Q_EMIT sent(due.event.id, summary);
}

void NotificationScheduler::onActionInvoked(uint id, const QString &action)
{
    // Ids that this scheduler did not record, action keys other than "default", and clicks while
    // nobody is signed in are all ignored.
    if (action != QStringLiteral("default") || !m_shown.contains(id) || !m_user)
        return;
    // take removes the entry, so a second activation of the same notification does nothing.
    const Event event = m_shown.take(id);
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // Only the first top-level window that is visible or minimized is restored and raised;
        // hidden windows are passed over.
        if (window->isVisible() || window->visibility() == QWindow::Minimized) {
            window->showNormal();
            window->raise();
            window->requestActivate();
            break;
        }
    }
    if (Navigator *navigator = Services::navigator())
        navigator->pushScreen(QStringLiteral("EventDetailScreen"), {{QStringLiteral("event"), QVariant::fromValue(event)}});
}

QString NotificationScheduler::lastFiredKey() const
{
    // Each user has a separate key, e.g. user 42 uses "notifications/lastFired/42".
    return QStringLiteral("notifications/lastFired/") + QString::number(m_user.value_or(0));
}

QDateTime NotificationScheduler::lastFired() const
{
    bool ok = false;
    const qint64 seconds = m_preferences.getString(lastFiredKey()).value_or(QString()).toLongLong(&ok);
    // A missing or non-numeric value reads as the epoch, so check would then cover everything from
    // 1970 on; onSession moves such a value up to now at sign-in.
    return ok ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime::fromSecsSinceEpoch(0);
}

void NotificationScheduler::setLastFired(const QDateTime &at)
{
    m_preferences.setString(lastFiredKey(), QString::number(at.toSecsSinceEpoch()));
}
