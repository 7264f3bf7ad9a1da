#pragma once
// The desktop's notification service as far as the client uses it, on the test's session bus: it
// records the Notify calls and activates a notification as a desktop would.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class RecordingNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

    struct Call {
        QString app, icon, summary, body;
        QStringList actions;
        uint id = 0;
    };
    QList<Call> calls;
    uint lastId = 0;

    // Takes the service's name on the session bus; false without a bus or when another owns it.
    bool registerOnBus()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() && bus.registerObject(path, this, QDBusConnection::ExportAllSlots)
            && bus.registerService(service);
    }

    void activate(uint id, const QString &action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
        signal << id << action;
        QDBusConnection::sessionBus().send(signal);
    }

    // Every call the client sent before this has arrived: the bus keeps one sender's messages in order.
    static void roundTrip()
    {
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetCapabilities")));
    }

    // The client has the answers to its Notify calls (the ids it matches an activation with): its
    // pending-call watchers are gone.
    static bool answered(const QObject *client)
    {
        return client->findChildren<QDBusPendingCallWatcher *>().isEmpty();
    }

    QStringList summaries() const
    {
        QStringList out;
        for (const Call &call : calls)
            out << call.summary;
        return out;
    }

public Q_SLOTS:
    uint Notify(const QString &app, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        calls.append({app, icon, summary, body, actions, ++lastId});
        return lastId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};
