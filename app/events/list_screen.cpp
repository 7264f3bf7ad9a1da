/*
 * ListScreenState drives the events tab. It owns a PagedListModel whose fetcher is fetchPage, so
 * each page request carries the current search text and category filter, and it re-emits the
 * model's state and count changes as bodyStateChanged. Search and filter changes go through
 * loadEvents, which reloads from the first page and clears the old cards. Card actions find the
 * event by id among the loaded items and push the detail, edit or add screen through the
 * navigator; edit and add reload the list only when the pushed screen answers with a true bool.
 * Deleting takes two steps: deleteEvent stores the id and opens the dialog, then confirmDeleteTask
 * sends the request and removes the card on success.
 */
#include "list_screen.h"

#include "api_service.h"
#include "console.h"
#include "event_card.h"
#include "failure.h"
#include "messages.h"
#include "navigator.h"
#include "services.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSet>

namespace {

// Spells a bool for the console lines, which build their text with QString::arg.
QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// An unset filter prints as "null", matching how the filter chips treat "all".
QString categoryText(const std::optional<qint64> &category)
{
    return category ? QString::number(*category) : QStringLiteral("null");
}

// The colour of the "全部" chip, which is always the first entry of filters().
const QColor kAllFilterColor(0x25, 0x75, 0xFC);

} // namespace

ListScreenState::ListScreenState(QObject *parent)
    : QObject(parent)
    , m_events(new PagedListModel(EventCardData::staticMetaObject, this))
{
    // The model is created with this object as its parent, so the captured this is the object that
    // owns it.
    m_events->setFetcher([this](int page) { return fetchPage(page); });
    // bodyState, footerText and loadingMore are all read from the model, so both state and count
    // changes must reach the view through bodyStateChanged.
    connect(m_events, &PagedListModel::stateChanged, this, &ListScreenState::bodyStateChanged);
    connect(m_events, &PagedListModel::countChanged, this, &ListScreenState::bodyStateChanged);
    connect(m_events, &PagedListModel::pageLoaded, this, &ListScreenState::onPageLoaded);
    connect(m_events, &PagedListModel::pageFailed, this, &ListScreenState::onPageFailed);
    // qobject_cast gives null when the running application is not a QGuiApplication, and then no
    // lifecycle hook is connected.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { didChangeAppLifecycleState(int(state)); });
    }
}

// An invalid QVariant stands for "all categories", the same value the "全部" chip carries.
QVariant ListScreenState::categoryFilter() const
{
    return m_categoryFilter ? QVariant(*m_categoryFilter) : QVariant();
}

// Chip 0 is "全部" and category chips follow in the order of eventCategories(), so category i sits
// at chip i + 1, which selectedFilter relies on.
QVariantList ListScreenState::filters() const
{
    QVariantList chips;
    chips.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("全部")},
                             {QStringLiteral("value"), QVariant()},
                             {QStringLiteral("color"), kAllFilterColor}});
    for (const EventCategory &category : eventCategories())
        chips.append(QVariantMap{{QStringLiteral("label"), category.name},
                                 {QStringLiteral("value"), category.id},
                                 {QStringLiteral("color"), category.color}});
    return chips;
}

// Example: with categories of ids 7 and 9 and the filter set to 9, the loop finds index 1 and
// returns chip 2.
int ListScreenState::selectedFilter() const
{
    if (!m_categoryFilter)
        return 0;
    const QList<EventCategory> &categories = eventCategories();
    for (int i = 0; i < categories.size(); ++i) {
        if (categories.at(i).id == *m_categoryFilter)
            return i + 1;
    }
    return -1; // a filter no button stands for
}

// Before start() the body reports loading, so "empty" is never shown ahead of the first request.
// Loading is checked before error, so a reload in flight hides the previous error.
QString ListScreenState::bodyState() const
{
    if (!m_started || m_events->loading())
        return QStringLiteral("loading");
    if (!m_events->error().isEmpty())
        return QStringLiteral("error");
    if (m_events->count() == 0)
        return QStringLiteral("empty");
    return QStringLiteral("cards");
}

// The footer appears only under cards, never under the loading, error or empty states.
QString ListScreenState::footerText() const
{
    if (bodyState() != QLatin1String("cards"))
        return {};
    if (m_events->loadingMore())
        return QStringLiteral("正在加载更多...");
    if (!m_events->hasMore())
        return QStringLiteral("没有更多了");
    return {};
}

void ListScreenState::start()
{
    m_started = true;
    loadEvents();
}

void ListScreenState::loadEvents()
{
    // The flag is set here too, so a direct call from the view works even without start().
    m_started = true;
    // The list shows only its loading state until the answer comes: no card may outlive the
    // search or filter it was loaded for.
    m_events->reload(true);
}

QCoro::Task<PagedListModel::Page> ListScreenState::fetchPage(int page)
{
    // The request below suspends this coroutine, and the screen may be destroyed meanwhile; every
    // member access after the await goes through self.
    QPointer<ListScreenState> self(this);
    // The request carries the search and filter of the moment it was made.
    const std::optional<QString> search = m_searchText.isEmpty() ? std::nullopt : std::optional<QString>(m_searchText);
    const std::optional<qint64> category = m_categoryFilter;
    QCoro::Task<EventListPage> request = ApiService::getActiveEventsWithPagination(page, search, category);
    EventListPage answer = co_await std::move(request);
    bool hasNext = answer.hasNext;
    if (self) {
        self->m_totals.insert(page, answer.totalElements);
        // A backend that ignores paging answers every page with the same events: those already
        // shown are left out, and a page that brings nothing new ends the list.
        if (page > 0 && !answer.events.isEmpty()) {
            // Example: page 1 answers with ids 1, 2 and 3, all already shown. All three are
            // removed, hasNext becomes false, and paging stops. If it answers 3 and 4, only 4 is
            // appended.
            QSet<qint64> shown;
            for (const QVariant &item : self->m_events->items())
                shown.insert(item.value<EventCardData>().id);
            const qsizetype before = answer.events.size();
            answer.events.removeIf([&shown](const Event &event) { return shown.contains(event.id); });
            if (answer.events.size() < before)
                console(QStringLiteral("加载更多: %1 个事件已在列表中").arg(before - answer.events.size()));
            if (answer.events.isEmpty())
                hasNext = false;
        }
    }
    // Built from the local answer, so a page is returned even if the screen is gone.
    co_return PagedListModel::Page{EventCardData::fromEvents(answer.events), hasNext};
}

void ListScreenState::onPageLoaded(int page, int itemsOnPage)
{
    // Read after the model has applied the page, so it reflects that page's hasNext.
    const QString hasNext = boolText(m_events->hasMore());
    if (page == 0) {
        console(QStringLiteral("首页加载完成: eventsCount=%1, totalElements=%2, hasNext=%3, _hasMore=%3, search=%4, category=%5")
                    .arg(QString::number(itemsOnPage), QString::number(m_totals.value(page)), hasNext, m_searchText,
                         categoryText(m_categoryFilter)));
    } else {
        console(QStringLiteral("加载更多完成: newEventsCount=%1, totalLoaded=%2, hasNext=%3, _hasMore=%3, nextPage=%4")
                    .arg(QString::number(itemsOnPage), QString::number(m_events->count()), hasNext,
                         QString::number(m_events->currentPage())));
    }
}

void ListScreenState::onPageFailed(int page, const QString &printable)
{
    console((page == 0 ? QStringLiteral("Error loading events: ") : QStringLiteral("Error loading more events: ")) + printable);
}

void ListScreenState::loadMore()
{
    // Skips while a further page is loading or the last page has arrived, and logs why.
    if (m_events->loadingMore() || !m_events->hasMore()) {
        console(QStringLiteral("加载更多跳过: _isLoadingMore=%1, _hasMore=%2")
                    .arg(boolText(m_events->loadingMore()), boolText(m_events->hasMore())));
        return;
    }
    // A first page in flight or failed: there is no list to extend yet.
    if (bodyState() != QLatin1String("cards"))
        return;
    console(QStringLiteral("开始加载更多: currentPage=") + QString::number(m_events->currentPage()));
    m_events->loadMore();
}

void ListScreenState::onScroll(qreal position, qreal maxExtent)
{
    if (bodyState() != QLatin1String("cards"))
        return;
    // Example: with a maxExtent of 2000 and a distance of 100, any position from 1900 on asks for
    // more. loadMore's own guards stop a second request while one runs.
    if (position >= maxExtent - kLoadMoreDistance)
        loadMore();
}

void ListScreenState::onSearchChanged(const QString &text)
{
    if (m_searchText != text) {
        m_searchText = text;
        Q_EMIT searchTextChanged();
    }
    // Reloads even when the text is unchanged, so submitting the same search again refreshes the
    // list.
    loadEvents();
}

void ListScreenState::onCategoryChanged(const QVariant &category)
{
    std::optional<qint64> value;
    // Both an undefined and a null value from QML mean "all categories".
    if (category.isValid() && !category.isNull())
        value = category.toLongLong();
    if (m_categoryFilter != value) {
        m_categoryFilter = value;
        Q_EMIT categoryFilterChanged();
    }
    loadEvents();
}

std::optional<Event> ListScreenState::loadedEvent(qint64 id) const
{
    // A linear scan over the loaded items; an id on a page not yet loaded is not found.
    for (const QVariant &item : m_events->items()) {
        const EventCardData card = item.value<EventCardData>();
        if (card.id == id)
            return card.event;
    }
    return std::nullopt;
}

void ListScreenState::showEventDetail(qint64 id)
{
    const std::optional<Event> event = loadedEvent(id);
    // An id that is not among the loaded cards does nothing.
    if (!event)
        return;
    Q_EMIT searchUnfocusRequested();
    if (Navigator *navigator = Services::navigator())
        navigator->pushScreen(QStringLiteral("EventDetailScreen"), {{QStringLiteral("event"), QVariant::fromValue(*event)}});
}

void ListScreenState::editEvent(qint64 id)
{
    // The task is started and not awaited; a QCoro task begins running when it is created.
    QCoro::Task<void> task = editEventTask(id);
    Q_UNUSED(task);
}

QCoro::Task<void> ListScreenState::editEventTask(qint64 id)
{
    QPointer<ListScreenState> self(this);
    try {
        const std::optional<Event> event = loadedEvent(id);
        Navigator *navigator = Services::navigator();
        if (!event || !navigator)
            co_return;
        Q_EMIT searchUnfocusRequested();
        const QVariantMap properties{{QStringLiteral("event"), QVariant::fromValue(*event)}};
        QCoro::Task<QVariant> editing = navigator->push(QStringLiteral("EditEventScreen"), properties);
        const QVariant result = co_await std::move(editing);
        // Only an explicit bool true from the edit screen counts as a save; a closed or cancelled
        // screen leaves the list as it is.
        if (!self || result.typeId() != QMetaType::Bool || !result.toBool())
            co_return;
        self->loadEvents();
        Services::messages().show(QStringLiteral("事件编辑成功"), Messages::kSuccess, 1000);
    } catch (const std::exception &e) {
        console(QStringLiteral("Error editing event: ") + asFailure(e).printable());
    }
}

void ListScreenState::addEvent()
{
    QCoro::Task<void> task = addEventTask();
    Q_UNUSED(task);
}

QCoro::Task<void> ListScreenState::addEventTask()
{
    QPointer<ListScreenState> self(this);
    try {
        Navigator *navigator = Services::navigator();
        if (!navigator)
            co_return;
        Q_EMIT searchUnfocusRequested();
        QCoro::Task<QVariant> adding = navigator->push(QStringLiteral("AddEventScreen"));
        const QVariant result = co_await std::move(adding);
        if (self && result.typeId() == QMetaType::Bool && result.toBool())
            self->loadEvents();
    } catch (const std::exception &e) {
        console(QStringLiteral("Error adding event: ") + asFailure(e).printable());
    }
}

void ListScreenState::deleteEvent(qint64 id)
{
    // While a delete request runs, the dialog's id cannot be replaced.
    if (m_deleting)
        return;
    Q_EMIT searchUnfocusRequested();
    m_deleteId = id;
    Q_EMIT deleteStateChanged();
}

void ListScreenState::cancelDelete()
{
    // While the request runs the dialog stays as it is.
    if (m_deleting || !m_deleteId)
        return;
    m_deleteId.reset();
    Q_EMIT deleteStateChanged();
}

void ListScreenState::confirmDelete()
{
    QCoro::Task<void> task = confirmDeleteTask();
    Q_UNUSED(task);
}

QCoro::Task<void> ListScreenState::confirmDeleteTask()
{
    // Guards against a second confirm and against confirming with no dialog open.
    if (m_deleting || !m_deleteId)
        co_return;
    QPointer<ListScreenState> self(this);
    // Taken before the await. deleteEvent and cancelDelete are both blocked while m_deleting is
    // set, so the dialog keeps this id until the request ends.
    const qint64 id = *m_deleteId;
    m_deleting = true;
    Q_EMIT deleteStateChanged();
    QString failure;
    try {
        QCoro::Task<void> request = ApiService::deleteEvent(id);
        co_await std::move(request);
    } catch (const std::exception &e) {
        failure = asFailure(e).printable();
    }
    // A failure is logged even if the screen was destroyed during the request.
    if (!failure.isEmpty())
        console(QStringLiteral("Error deleting event: ") + failure);
    if (!self)
        co_return;
    // On success only the matching card is removed; there is no reload, so the pages already
    // loaded and the scroll position stay.
    if (failure.isEmpty())
        m_events->removeIf([id](const QVariant &item) { return item.value<EventCardData>().id == id; });
    m_deleting = false;
    m_deleteId.reset();
    Q_EMIT deleteStateChanged();
    if (failure.isEmpty())
        Services::messages().show(QStringLiteral("删除成功"), Messages::kSuccess, 1000);
    else
        Services::messages().show(QStringLiteral("删除失败，请重试"), Messages::kError, 4000);
}

void ListScreenState::openNews()
{
    Q_EMIT searchUnfocusRequested();
    if (Navigator *navigator = Services::navigator())
        navigator->pushScreen(QStringLiteral("NewsListScreen"));
}

void ListScreenState::didChangeAppLifecycleState(int state)
{
    // Only the return to the active state unfocuses the search field; other lifecycle states are
    // ignored.
    if (state == Qt::ApplicationActive)
        Q_EMIT searchUnfocusRequested();
}
