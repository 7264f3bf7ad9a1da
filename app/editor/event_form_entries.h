#pragma once
// The event form's two editable lists, reminder entries and custom entries, as list models:
// one delegate per entry, which keeps its entry's id however the list changes around it.
#include "mirelune_export.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

struct ReminderEntry {
    // The most days ahead the reference backend keeps.
    static constexpr int kDaysLimit = 365;

    int id = 0;
    int reminderDays = 0;
    QString reminderTime;
    int reminderOrder = 0;
    QStringList notificationTypes; // "sms", "voice", "wechat", "email"; never empty

    bool operator==(const ReminderEntry &) const = default;
};

struct CustomEntry {
    int id = 0;
    QString key;
    QString value;

    bool operator==(const CustomEntry &) const = default;
};

// What both lists share: rows addressed by entry id, and the count for the view.
class MIRELUNE_EXPORT FormEntryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    virtual int count() const = 0;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }

Q_SIGNALS:
    void countChanged();
};

class MIRELUNE_EXPORT ReminderEntryModel : public FormEntryModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the event form")

public:
    enum Role { EntryIdRole = Qt::UserRole + 1, ReminderDaysRole, ReminderTimeRole, ReminderOrderRole,
                NotificationTypesRole, DaysTextRole, DaysNoteRole };

    using FormEntryModel::FormEntryModel;
    int count() const override { return int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ReminderEntry> &entries() const { return m_entries; }
    void reset(QList<ReminderEntry> entries);
    void append(ReminderEntry entry);
    // Removes every entry with that id and numbers the rest 1, 2, 3, ... in list order.
    void removeId(int id);
    // The first entry with that id, or null.
    const ReminderEntry *find(int id) const;
    // Replaces the first entry with that id; false when there is none.
    bool replace(const ReminderEntry &entry);
    int nextId() const;

private:
    QList<ReminderEntry> m_entries;
};

class MIRELUNE_EXPORT CustomEntryModel : public FormEntryModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the event form")

public:
    enum Role { EntryIdRole = Qt::UserRole + 1, KeyRole, ValueRole, PositionRole };

    using FormEntryModel::FormEntryModel;
    int count() const override { return int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CustomEntry> &entries() const { return m_entries; }
    void reset(QList<CustomEntry> entries);
    void append(CustomEntry entry);
    void removeId(int id);
    const CustomEntry *find(int id) const;
    bool replace(const CustomEntry &entry);
    int nextId() const;

private:
    QList<CustomEntry> m_entries;
};
