#pragma once
// The one list model of the client: pages fetched by a coroutine the screen supplies, appended in
// order, with the loading, further-page and failure state the list views show.
#include "mirelune_export.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QMetaObject>
#include <QMetaProperty>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class MIRELUNE_EXPORT PagedListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's state object makes its list model.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // A first page is in flight.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // A further page is in flight.
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    // A first page has arrived since the last reload.
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    // The printable form of the last first-page failure; empty after a successful one.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // The printable form of the last further-page failure; empty once a further page arrives.
    Q_PROPERTY(QString moreError READ moreError NOTIFY stateChanged)

public:
    struct Page {
        QVariantList items;
        bool hasMore = false;
    };
    using Fetcher = std::function<QCoro::Task<Page>(int page)>;

    static constexpr int kItemRole = Qt::UserRole;

    // itemType: the Q_GADGET of the items; each of its properties is a role of the same name,
    // and the role "item" is the whole value.
    explicit PagedListModel(const QMetaObject &itemType, QObject *parent = nullptr);

    void setFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }
    // The number of the first page (0 or 1, as the endpoint counts).
    void setFirstPage(int page) { m_firstPage = page; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    int count() const { return int(m_items.size()); }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    bool loaded() const { return m_loaded; }
    QString error() const { return m_error; }
    QString moreError() const { return m_moreError; }
    // The page last asked for (and, once it arrives, loaded).
    int currentPage() const { return m_currentPage; }

    // Asks for the first page again; whatever is in flight is dropped when it arrives. The items
    // stay until the answer replaces them (a failure keeps them and sets error), unless
    // dropItems: then they go at once, for a view that shows only its loading state meanwhile.
    Q_INVOKABLE void reload(bool dropItems = false);
    // Asks for the next page; false, doing nothing, while a page is in flight or no more exist.
    // A failed page is asked for again next time.
    Q_INVOKABLE bool loadMore();

    const QVariantList &items() const { return m_items; }
    Q_INVOKABLE QVariant at(int row) const { return m_items.value(row); }
    template<class T>
    T itemAt(int row) const
    {
        return m_items.value(row).value<T>();
    }
    void removeAt(int row);
    // Removes every item the predicate picks; returns how many went.
    int removeIf(const std::function<bool(const QVariant &)> &pick);
    void replaceAt(int row, const QVariant &item);
    // Forgets the items and every request in flight.
    void clear();

Q_SIGNALS:
    void countChanged();
    void stateChanged();
    void pageLoaded(int page, int itemsOnPage);
    void pageFailed(int page, const QString &printable);

private:
    QCoro::Task<void> fetch(int page, int generation);

    QHash<int, QByteArray> m_roles;
    QList<QMetaProperty> m_properties;
    Fetcher m_fetcher;
    QVariantList m_items;
    int m_firstPage = 0;
    int m_currentPage = 0;
    int m_generation = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    bool m_loaded = false;
    QString m_error;
    QString m_moreError;
};
