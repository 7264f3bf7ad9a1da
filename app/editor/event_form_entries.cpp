/*
 * Implements the two entry list models the form edits. Each model keeps a plain QList of entries
 * and finds rows by entry id with a linear scan. Every change is paired with the matching model
 * signals, so delegates update in place instead of being rebuilt. Reminders renumber their order
 * after a removal, and custom entries re-signal their shown position. Reset, append and removal
 * also emit countChanged for the view's count property.
 */
#include "event_form_entries.h"

#include <algorithm>

namespace {

// One above the largest id, 1 for an empty list.
template<typename Entry>
int nextIdOf(const QList<Entry> &entries)
{
    // Starting from 0 makes an empty list give 1. Ids need not be contiguous, so entries 1, 4, 2
    // give 5. Removing the top entry lets its id be handed out again.
    int top = 0;
    for (const Entry &e : entries)
        top = std::max(top, e.id);
    return top + 1;
}

// The row of the first entry with that id, or -1. find and replace act on this first match, so a
// duplicated id leaves later copies untouched.
template<typename Entry>
qsizetype rowOf(const QList<Entry> &entries, int id)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

// ---- reminders ----

QVariant ReminderEntryModel::data(const QModelIndex &index, int role) const
{
    // IndexIsValid rejects an invalid index or a row outside the list before m_entries is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ReminderEntry &e = m_entries[index.row()];
    switch (role) {
    case EntryIdRole: return e.id;
    case ReminderDaysRole: return e.reminderDays;
    case ReminderTimeRole: return e.reminderTime;
    case ReminderOrderRole: return e.reminderOrder;
    case NotificationTypesRole: return e.notificationTypes;
    // The number with its unit appended: 3 gives "3 天".
    case DaysTextRole: return QString::number(e.reminderDays) + QStringLiteral(" 天");
    // Why plus does nothing at the backend's largest number of days ahead.
    case DaysNoteRole: return e.reminderDays >= ReminderEntry::kDaysLimit ? QStringLiteral("提前天数应在0-365之间") : QString();
    default: return {};
    }
}

// entryId lets a delegate address its entry by id rather than by a row that shifts.
QHash<int, QByteArray> ReminderEntryModel::roleNames() const
{
    return {{EntryIdRole, "entryId"},           {ReminderDaysRole, "reminderDays"},
            {ReminderTimeRole, "reminderTime"}, {ReminderOrderRole, "reminderOrder"},
            {NotificationTypesRole, "notificationTypes"}, {DaysTextRole, "daysText"}, {DaysNoteRole, "daysNote"}};
}

// The whole list is swapped, so views rebuild every delegate. countChanged fires even when the
// size stays the same.
void ReminderEntryModel::reset(QList<ReminderEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    Q_EMIT countChanged();
}

void ReminderEntryModel::append(ReminderEntry entry)
{
    // Inserting at row count() appends. The begin/end pair brackets the real append, so views see
    // the row only once it exists.
    beginInsertRows({}, count(), count());
    m_entries.append(std::move(entry));
    endInsertRows();
    Q_EMIT countChanged();
}

void ReminderEntryModel::removeId(int id)
{
    bool removed = false;
    // Rescans after each removal, so every duplicate of the id goes. Each removal gets its own
    // begin/end pair with a row index that is still valid.
    for (qsizetype row = rowOf(m_entries, id); row >= 0; row = rowOf(m_entries, id)) {
        beginRemoveRows({}, int(row), int(row));
        m_entries.removeAt(row);
        endRemoveRows();
        removed = true;
    }
    // An unknown id changes nothing and emits no signals.
    if (!removed)
        return;
    // Orders become 1-based list positions: removing the second of orders 1, 2, 3 leaves 1, 3,
    // which becomes 1, 2. Only rows whose order moved are signalled, and for that role alone.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].reminderOrder != i + 1) {
            m_entries[i].reminderOrder = int(i + 1);
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {ReminderOrderRole});
        }
    }
    Q_EMIT countChanged();
}

const ReminderEntry *ReminderEntryModel::find(int id) const
{
    const qsizetype row = rowOf(m_entries, id);
    // The pointer points into m_entries and holds only until the list next changes.
    return row < 0 ? nullptr : &m_entries[row];
}

bool ReminderEntryModel::replace(const ReminderEntry &entry)
{
    const qsizetype row = rowOf(m_entries, entry.id);
    if (row < 0)
        return false;
    // The whole entry is copied over. dataChanged without roles tells the view every role of that
    // row may have changed.
    m_entries[row] = entry;
    Q_EMIT dataChanged(index(int(row)), index(int(row)));
    return true;
}

int ReminderEntryModel::nextId() const
{
    return nextIdOf(m_entries);
}

// ---- custom entries ----

QVariant CustomEntryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const CustomEntry &e = m_entries[index.row()];
    switch (role) {
    case EntryIdRole: return e.id;
    case KeyRole: return e.key;
    case ValueRole: return e.value;
    // The position is derived from the row, not stored, so it shifts when an earlier entry is
    // removed.
    case PositionRole: return index.row() + 1;
    default: return {};
    }
}

QHash<int, QByteArray> CustomEntryModel::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {KeyRole, "key"}, {ValueRole, "value"}, {PositionRole, "position"}};
}

void CustomEntryModel::reset(QList<CustomEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    Q_EMIT countChanged();
}

void CustomEntryModel::append(CustomEntry entry)
{
    beginInsertRows({}, count(), count());
    m_entries.append(std::move(entry));
    endInsertRows();
    Q_EMIT countChanged();
}

void CustomEntryModel::removeId(int id)
{
    bool removed = false;
    for (qsizetype row = rowOf(m_entries, id); row >= 0; row = rowOf(m_entries, id)) {
        beginRemoveRows({}, int(row), int(row));
        m_entries.removeAt(row);
        endRemoveRows();
        removed = true;
    }
    if (!removed)
        return;
    // Positions shown on the cards ("信息 2") follow the list.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {PositionRole});
    Q_EMIT countChanged();
}

const CustomEntry *CustomEntryModel::find(int id) const
{
    const qsizetype row = rowOf(m_entries, id);
    return row < 0 ? nullptr : &m_entries[row];
}

bool CustomEntryModel::replace(const CustomEntry &entry)
{
    const qsizetype row = rowOf(m_entries, entry.id);
    if (row < 0)
        return false;
    m_entries[row] = entry;
    // Only the changed text: the delegate's other field keeps its cursor.
    Q_EMIT dataChanged(index(int(row)), index(int(row)), {KeyRole, ValueRole});
    return true;
}

int CustomEntryModel::nextId() const
{
    return nextIdOf(m_entries);
}
