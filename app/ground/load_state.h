#pragma once
// The one state of a single load (a detail, an article, a policy text, a records section):
// idle, loading, failed or done, with its value or failure. A new load supersedes the old one.
#include "mirelune_export.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

class MIRELUNE_EXPORT LoadState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's state object makes its load states.")
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(QVariant value READ value NOTIFY changed)
    // The failure's printable form, "Exception: ...", while failed.
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    enum Status { Idle, Loading, Failed, Done };
    Q_ENUM(Status)
    using Fetcher = std::function<QCoro::Task<QVariant>()>;

    explicit LoadState(QObject *parent = nullptr);

    Status status() const { return m_status; }
    bool loading() const { return m_status == Loading; }
    bool failed() const { return m_status == Failed; }
    bool done() const { return m_status == Done; }
    QVariant value() const { return m_value; }
    QString error() const { return m_error; }
    int generation() const { return m_generation; }

    // Runs fetch as the newest load; every failure it raises ends as Failed.
    void load(Fetcher fetch);

    // For a caller that runs its own coroutine: begin() starts the newest load and gives its
    // generation; finish and fail apply only to the newest one and say whether they did.
    int begin();
    bool finish(int generation, const QVariant &value);
    bool fail(int generation, const QString &printable);
    // Back to Idle; loads in flight are dropped.
    void reset();

Q_SIGNALS:
    void changed();
    // The newest load has finished or failed.
    void settled();

private:
    QCoro::Task<void> run(Fetcher fetch, int generation);

    Status m_status = Idle;
    QVariant m_value;
    QString m_error;
    int m_generation = 0;
};
