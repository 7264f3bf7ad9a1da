#pragma once
// The first tab: the user's events page by page, filtered by category and searched by title,
// with the ways to open, edit, delete and add an event.
#include "mirelune_export.h"
#include "paged_list_model.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class Event;

class MIRELUNE_EXPORT ListScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Items are EventCardData values.
    Q_PROPERTY(PagedListModel *events READ events CONSTANT)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    // The selected category id, or null for all.
    Q_PROPERTY(QVariant categoryFilter READ categoryFilter NOTIFY categoryFilterChanged)
    // The filter buttons in order: maps with "label", "value" (null or the id) and "color".
    Q_PROPERTY(QVariantList filters READ filters CONSTANT)
    Q_PROPERTY(int selectedFilter READ selectedFilter NOTIFY categoryFilterChanged)
    // What the list shows below the search field: "loading", "error", "empty" or "cards".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY bodyStateChanged)
    // The line under the last card: "正在加载更多...", "没有更多了" or empty.
    Q_PROPERTY(QString footerText READ footerText NOTIFY bodyStateChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY bodyStateChanged)
    // The delete confirmation is shown; deleting: its request is running.
    Q_PROPERTY(bool deleteDialogOpen READ deleteDialogOpen NOTIFY deleteStateChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deleteStateChanged)

public:
    static constexpr int kLoadMoreDistance = 100;

    explicit ListScreenState(QObject *parent = nullptr);

    PagedListModel *events() const { return m_events; }
    QString searchText() const { return m_searchText; }
    QVariant categoryFilter() const;
    QVariantList filters() const;
    int selectedFilter() const;
    QString bodyState() const;
    QString footerText() const;
    bool loadingMore() const { return m_events->loadingMore(); }
    bool deleteDialogOpen() const { return m_deleteId.has_value(); }
    bool deleting() const { return m_deleting; }

    // The tab is shown: the first page loads.
    Q_INVOKABLE void start();
    Q_INVOKABLE void loadEvents();
    Q_INVOKABLE void loadMore();
    // position: how far the list is scrolled; maxExtent: how far it can be.
    Q_INVOKABLE void onScroll(qreal position, qreal maxExtent);
    Q_INVOKABLE void onSearchChanged(const QString &text);
    // null (or undefined) for all categories.
    Q_INVOKABLE void onCategoryChanged(const QVariant &category);

    // Cards act by the id of the event they show, never by their row.
    Q_INVOKABLE void showEventDetail(qint64 id);
    Q_INVOKABLE void editEvent(qint64 id);
    // Asks for confirmation; confirmDelete() deletes, cancelDelete() closes the dialog.
    Q_INVOKABLE void deleteEvent(qint64 id);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void addEvent();
    // The bell of the app bar.
    Q_INVOKABLE void openNews();
    // The application's life cycle: back in the foreground, the search field lets go of the keyboard.
    Q_INVOKABLE void didChangeAppLifecycleState(int state);

    // The coroutines behind the invokables, for tests that wait for them.
    QCoro::Task<void> editEventTask(qint64 id);
    QCoro::Task<void> addEventTask();
    QCoro::Task<void> confirmDeleteTask();

Q_SIGNALS:
    void searchTextChanged();
    void categoryFilterChanged();
    void bodyStateChanged();
    void deleteStateChanged();
    // The view takes the keyboard focus from the search field.
    void searchUnfocusRequested();

private:
    QCoro::Task<PagedListModel::Page> fetchPage(int page);
    std::optional<Event> loadedEvent(qint64 id) const;
    void onPageLoaded(int page, int itemsOnPage);
    void onPageFailed(int page, const QString &printable);

    PagedListModel *m_events;
    QString m_searchText;
    std::optional<qint64> m_categoryFilter;
    bool m_started = false;
    // totalElements of the newest answer per page, for the console line.
    QHash<int, qint64> m_totals;
    std::optional<qint64> m_deleteId;
    bool m_deleting = false;
};
