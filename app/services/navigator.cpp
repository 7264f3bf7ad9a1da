/*
 * Keeps the screen stack as a list of entries, each pairing a unique id with a screen name, and
 * turns every change into requests for the view. Each mutating call emits operationRequested
 * first, then stackChanged, then popped for any entry that left the stack, in that order. Routes
 * resolve to screen names, and screen names resolve to QML urls, through two static tables. push()
 * is the awaitable form of pushScreen: it listens to popped for the id its entry will receive and
 * completes with that entry's result.
 */
#include "navigator.h"

#include <QCoroSignal>

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}

QString Navigator::screenForRoute(const QString &route)
{
    static const QHash<QString, QString> routes{
        {QStringLiteral("/"), QStringLiteral("HomeScreen")},
        {QStringLiteral("/login"), QStringLiteral("LoginScreen")},
        {QStringLiteral("/register"), QStringLiteral("RegisterScreen")},
        {QStringLiteral("/profile"), QStringLiteral("ProfileScreen")},
        {QStringLiteral("/users"), QStringLiteral("UsersScreen")},
    };
    // An unknown route yields an empty name. screenUrl then yields an empty url, and the caller
    // still adds an entry under the empty name.
    return routes.value(route);
}

QString Navigator::screenUrl(const QString &screen)
{
    // Each screen's view lives in the folder of its area.
    static const QHash<QString, QString> areas{
        {QStringLiteral("HomeScreen"), QStringLiteral("shell")},
        {QStringLiteral("LoginScreen"), QStringLiteral("account")},
        {QStringLiteral("RegisterScreen"), QStringLiteral("account")},
        {QStringLiteral("ForgotPasswordScreen"), QStringLiteral("account")},
        {QStringLiteral("ListScreen"), QStringLiteral("events")},
        {QStringLiteral("EventDetailScreen"), QStringLiteral("events")},
        {QStringLiteral("AddEventScreen"), QStringLiteral("editor")},
        {QStringLiteral("EditEventScreen"), QStringLiteral("editor")},
        {QStringLiteral("CalendarScreen"), QStringLiteral("calendar")},
        {QStringLiteral("ProfileScreen"), QStringLiteral("profile")},
        {QStringLiteral("EditProfileScreen"), QStringLiteral("profile")},
        {QStringLiteral("UsageRecordsScreen"), QStringLiteral("profile")},
        {QStringLiteral("UsersScreen"), QStringLiteral("profile")},
        {QStringLiteral("NewsListScreen"), QStringLiteral("articles")},
        {QStringLiteral("NewsDetailScreen"), QStringLiteral("articles")},
        {QStringLiteral("TutorialListScreen"), QStringLiteral("articles")},
        {QStringLiteral("TutorialDetailScreen"), QStringLiteral("articles")},
        {QStringLiteral("AboutScreen"), QStringLiteral("articles")},
        {QStringLiteral("FeedbackScreen"), QStringLiteral("articles")},
    };
    const auto area = areas.constFind(screen);
    // For example, "EventDetailScreen" finds area "events" and becomes
    // "qrc:/Mirelune/events/EventDetailScreen.qml", while a name missing from the table gives an
    // empty string.
    return area == areas.cend() ? QString() : QStringLiteral("qrc:/Mirelune/%1/%2.qml").arg(*area, screen);
}

int Navigator::addEntry(const QString &screen)
{
    // Ids start at 1 and only grow, so an id from popped matches at most one entry ever pushed.
    const int id = m_nextId++;
    m_stack.append({id, screen});
    return id;
}

QStringList Navigator::screens() const
{
    QStringList names;
    for (const Entry &e : m_stack)
        names << e.screen;
    return names;
}

void Navigator::start(const QString &firstRoute)
{
    // Any previous entries are dropped without popped being emitted, unlike
    // pushNamedAndRemoveUntil.
    m_stack.clear();
    QStringList urls;
    // start("/") gives a single HomeScreen entry. start("/login") gives HomeScreen then
    // LoginScreen, with urls listed bottom first, as "reset" expects.
    if (firstRoute != QStringLiteral("/")) {
        addEntry(screenForRoute(QStringLiteral("/")));
        urls << screenUrl(screenForRoute(QStringLiteral("/")));
    }
    addEntry(screenForRoute(firstRoute));
    urls << screenUrl(screenForRoute(firstRoute));
    Q_EMIT operationRequested(QStringLiteral("reset"), urls, {});
    Q_EMIT stackChanged();
}

void Navigator::pushNamed(const QString &route)
{
    pushScreen(screenForRoute(route));
}

void Navigator::pushNamedAndRemoveUntil(const QString &route)
{
    // Screens that were waiting for a result get none.
    const auto removed = m_stack;
    m_stack.clear();
    addEntry(screenForRoute(route));
    Q_EMIT operationRequested(QStringLiteral("reset"), {screenUrl(screenForRoute(route))}, {});
    Q_EMIT stackChanged();
    // Each removed entry is reported with an invalid QVariant, so a push() awaiting it completes
    // with no result.
    for (const Entry &e : removed)
        Q_EMIT popped(e.id, QVariant());
}

void Navigator::pushReplacement(const QString &screen, const QVariantMap &properties)
{
    // On an empty stack there is nothing to replace, so this acts as a plain push and emits no
    // popped.
    if (m_stack.isEmpty()) {
        pushScreen(screen, properties);
        return;
    }
    const Entry replaced = m_stack.takeLast();
    addEntry(screen);
    Q_EMIT operationRequested(QStringLiteral("replace"), {screenUrl(screen)}, properties);
    Q_EMIT stackChanged();
    // The replaced entry is reported last, after the view and the depth already show its
    // successor.
    Q_EMIT popped(replaced.id, QVariant());
}

void Navigator::pushScreen(const QString &screen, const QVariantMap &properties)
{
    addEntry(screen);
    Q_EMIT operationRequested(QStringLiteral("push"), {screenUrl(screen)}, properties);
    Q_EMIT stackChanged();
}

namespace {

// One pushed screen's result. QCoro resumes a signal's awaiter through a queued call, and several
// pops emitted in a row (a reset) would all be queued to the one awaiter, the later ones after it
// is gone: so each push waits on its own object, which is told once.
class PopWaiter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(const QVariant &result);
};

} // namespace

QCoro::Task<QVariant> Navigator::push(QString screen, QVariantMap properties)
{
    // This reads the id that addEntry inside pushScreen will hand out, and the connection is made
    // before pushing so that no pop of the new entry can be missed.
    const int id = m_nextId;
    PopWaiter waiter;
    const QMetaObject::Connection forward =
        connect(this, &Navigator::popped, &waiter, [id, w = &waiter](int entryId, const QVariant &result) {
            if (entryId == id)
                Q_EMIT w->done(result);
        });
    pushScreen(screen, properties);
    // The waiter lives in the coroutine frame, so it exists for as long as the await does, and
    // each push gets its own waiter.
    const QVariant result = co_await qCoro(&waiter, &PopWaiter::done);
    disconnect(forward);
    co_return result;
}

void Navigator::pop(const QVariant &result)
{
    // With zero or one entries nothing is emitted. A push() awaiting the bottom entry therefore
    // keeps waiting.
    if (m_stack.size() <= 1)
        return; // the last screen stays
    const Entry top = m_stack.takeLast();
    Q_EMIT operationRequested(QStringLiteral("pop"), {}, {});
    Q_EMIT stackChanged();
    // The result reaches a waiting push() only after the view has popped and the depth has
    // dropped.
    Q_EMIT popped(top.id, result);
}

#include "navigator.moc"
