#pragma once
// The SMS or phone notification log: pages of sent notifications with their delivery state.
#include "mirelune_export.h"
#include "usage_record.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class PagedListModel;

class MIRELUNE_EXPORT UsageRecordsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // "sms" or "voice"; set once when the screen is made.
    Q_PROPERTY(QString type READ typeName WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString title READ title NOTIFY typeChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY typeChanged)
    Q_PROPERTY(QColor modeColor READ modeColor NOTIFY typeChanged)
    Q_PROPERTY(QString modeIcon READ modeIcon NOTIFY typeChanged)
    Q_PROPERTY(PagedListModel *records READ records CONSTANT)
    Q_PROPERTY(QString totalText READ totalText NOTIFY totalChanged)
    // The first page's failure as shown, without any "Exception: "; empty otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    // A further page is asked for once the list is scrolled this close to its end.
    static constexpr qreal kLoadMoreDistance = 200;

    explicit UsageRecordsScreenState(QObject *parent = nullptr);

    UsageType type() const { return m_type; }
    QString typeName() const;
    void setType(const QString &name);
    QString title() const;
    QString emptyTitle() const;
    QColor modeColor() const { return usageTypeColor(m_type); }
    QString modeIcon() const;
    PagedListModel *records() const { return m_records; }
    qint64 total() const { return m_total; }
    QString totalText() const;
    QString errorText() const;

    // Loads the first page anew (start, refresh button, "重试", pull-to-refresh).
    Q_INVOKABLE void refresh();
    // Every scroll movement: the list's offset and its largest offset.
    Q_INVOKABLE void onScroll(qreal offset, qreal maxOffset);

Q_SIGNALS:
    void typeChanged();
    void totalChanged();
    void errorTextChanged();

private:
    UsageType m_type = UsageType::sms;
    PagedListModel *m_records = nullptr;
    qint64 m_total = 0;
    // Totals of answers as they arrive, read when the model accepts the page.
    std::shared_ptr<QHash<int, qint64>> m_totals = std::make_shared<QHash<int, qint64>>();
};
