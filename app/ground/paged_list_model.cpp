/*
 * A list model over pages of QVariant items supplied by an asynchronous fetcher. reload fetches
 * the first page and loadMore the next one. fetch applies a result only if the generation it
 * started with is still current, so reload and clear discard pages in flight. Each item is exposed
 * as an "item" role plus one role per property of the item type, read from a gadget or from a
 * QVariantMap with matching keys. removeAt, removeIf and replaceAt edit rows locally with the
 * matching model signals.
 */
#include "paged_list_model.h"

#include "failure.h"

#include <QMetaProperty>
#include <QPointer>

PagedListModel::PagedListModel(const QMetaObject &itemType, QObject *parent)
    : QAbstractListModel(parent)
{
    m_roles.insert(kItemRole, QByteArrayLiteral("item"));
    for (int i = 0; i < itemType.propertyCount(); ++i) {
        const QMetaProperty property = itemType.property(i);
        // Property i gets role kItemRole + 1 + i. Example: properties title and id give title at
        // kItemRole + 1 and id at kItemRole + 2.
        m_roles.insert(kItemRole + 1 + int(m_properties.size()), property.name());
        m_properties.append(property);
    }
}

int PagedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PagedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const QVariant &item = m_items.at(index.row());
    if (role == kItemRole)
        return item;
    // Maps the role back to a property index; roles outside the range yield an empty QVariant.
    const int slot = role - kItemRole - 1;
    if (slot < 0 || slot >= m_properties.size())
        return {};
    // A map stands in for a gadget where a test or a screen has no record type.
    if (item.metaType() == QMetaType::fromType<QVariantMap>())
        return item.toMap().value(QString::fromLatin1(m_properties.at(slot).name()));
    return m_properties.at(slot).readOnGadget(item.constData());
}

void PagedListModel::reload(bool dropItems)
{
    ++m_generation;
    m_loading = true;
    m_loadingMore = false;
    m_loaded = false;
    m_hasMore = true;
    m_error.clear();
    m_moreError.clear();
    m_currentPage = m_firstPage;
    // With dropItems false, the old rows stay visible until the first page replaces them with a
    // model reset.
    const bool dropped = dropItems && !m_items.isEmpty();
    if (dropped) {
        // Removed rather than reset: a view then also drops any row it is still building.
        beginRemoveRows({}, 0, int(m_items.size()) - 1);
        m_items.clear();
        endRemoveRows();
    }
    Q_EMIT stateChanged();
    if (dropped)
        Q_EMIT countChanged();
    fetch(m_firstPage, m_generation);
}

bool PagedListModel::loadMore()
{
    // More is asked for only after a first page has loaded, with no first-page error, nothing
    // running, and the last page reporting more.
    if (m_loading || m_loadingMore || !m_hasMore || !m_loaded || !m_error.isEmpty())
        return false;
    m_loadingMore = true;
    // The page advances before fetching; a failure steps it back.
    ++m_currentPage;
    Q_EMIT stateChanged();
    fetch(m_currentPage, m_generation);
    return true;
}

QCoro::Task<void> PagedListModel::fetch(int page, int generation)
{
    QPointer<PagedListModel> self(this);
    // Whether a page is the first is judged by its number; loadMore always asks for a later one
    // because it increments before fetching.
    const bool first = page == m_firstPage;
    // The frame keeps its own copy: the model may go while the page is on its way.
    Fetcher fetcher = m_fetcher;
    Page result;
    QString failure;
    try {
        if (!fetcher)
            throw Failure(QStringLiteral("没有数据来源"));
        QCoro::Task<Page> request = fetcher(page);
        result = co_await std::move(request);
    } catch (const Failure &f) {
        failure = f.printable();
    } catch (const std::exception &e) {
        failure = asFailure(e).printable();
    }
    // self is tested before m_generation is read. A destroyed model, or one reloaded or cleared
    // since this fetch began, takes nothing from it.
    if (!self || generation != m_generation)
        co_return;

    if (!failure.isEmpty()) {
        if (first) {
            m_loading = false;
            m_error = failure;
        } else {
            m_loadingMore = false;
            m_moreError = failure;
            --m_currentPage; // the same page is asked for next time
        }
        Q_EMIT stateChanged();
        Q_EMIT pageFailed(page, failure);
        co_return;
    }

    const int countBefore = int(m_items.size());
    // An empty model gets a row insert of the first page; rows kept by reload(false) are swapped
    // out with a full reset instead.
    if (first && countBefore == 0) {
        if (!result.items.isEmpty()) {
            beginInsertRows({}, 0, int(result.items.size()) - 1);
            m_items = std::move(result.items);
            endInsertRows();
        }
    } else if (first) {
        beginResetModel();
        m_items = std::move(result.items);
        endResetModel();
    }
    if (first) {
        m_loading = false;
        m_loaded = true;
    } else if (!result.items.isEmpty()) {
        beginInsertRows({}, countBefore, countBefore + int(result.items.size()) - 1);
        m_items.append(std::move(result.items));
        endInsertRows();
    }
    if (!first) {
        m_loadingMore = false;
        m_moreError.clear();
    }
    m_hasMore = result.hasMore;
    if (m_items.size() != countBefore || first)
        Q_EMIT countChanged();
    Q_EMIT stateChanged();
    // The count reported is the whole list for a first page and only the new rows otherwise.
    Q_EMIT pageLoaded(page, first ? int(m_items.size()) : int(m_items.size()) - countBefore);
}

void PagedListModel::removeAt(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}

int PagedListModel::removeIf(const std::function<bool(const QVariant &)> &pick)
{
    int removed = 0;
    // Walking backwards means a removal never shifts a row that is still to be visited.
    for (int row = int(m_items.size()) - 1; row >= 0; --row) {
        if (!pick(m_items.at(row)))
            continue;
        beginRemoveRows({}, row, row);
        m_items.removeAt(row);
        endRemoveRows();
        ++removed;
    }
    if (removed)
        Q_EMIT countChanged();
    return removed;
}

void PagedListModel::replaceAt(int row, const QVariant &item)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row] = item;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
}

void PagedListModel::clear()
{
    // Bumping the generation makes any pending fetch drop its result.
    ++m_generation;
    beginResetModel();
    m_items.clear();
    endResetModel();
    m_loading = m_loadingMore = m_loaded = false;
    m_hasMore = true;
    m_error.clear();
    m_moreError.clear();
    m_currentPage = m_firstPage;
    Q_EMIT countChanged();
    Q_EMIT stateChanged();
}
