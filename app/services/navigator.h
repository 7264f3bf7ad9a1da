#pragma once
// The root navigator: a stack of screens with named routes. The root view's StackView follows
// the requests it emits; the stack of names here is the authority (and what tests read).
#include "mirelune_export.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>

class MIRELUNE_EXPORT Navigator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString current READ current NOTIFY stackChanged)

public:
    explicit Navigator(QObject *parent = nullptr);

    // Route name → screen name.
    static QString screenForRoute(const QString &route);
    // The QML file of a screen, e.g. "LoginScreen" → "qrc:/Mirelune/account/LoginScreen.qml"; empty for
    // a name no view has.
    static QString screenUrl(const QString &screen);

    // Starts the stack at a first route; "/login" places "/" beneath it.
    void start(const QString &firstRoute);

    Q_INVOKABLE void pushNamed(const QString &route);
    // Opens route and removes every other screen.
    Q_INVOKABLE void pushNamedAndRemoveUntil(const QString &route);
    Q_INVOKABLE void pushReplacement(const QString &screen, const QVariantMap &properties = {});
    Q_INVOKABLE void pushScreen(const QString &screen, const QVariantMap &properties = {});
    // Pushes a screen and completes with the result it is popped with.
    QCoro::Task<QVariant> push(QString screen, QVariantMap properties = {});
    Q_INVOKABLE void pop(const QVariant &result = {});

    int depth() const { return int(m_stack.size()); }
    QString current() const { return m_stack.isEmpty() ? QString() : m_stack.last().screen; }
    QStringList screens() const;

Q_SIGNALS:
    void stackChanged();
    // For the view: op is "push", "replace", "reset" or "pop"; for "reset", urls lists the
    // new stack from the bottom and only the last is built now.
    void operationRequested(const QString &op, const QStringList &urls, const QVariantMap &properties);
    void popped(int entryId, const QVariant &result);

private:
    struct Entry {
        int id;
        QString screen;
    };
    int addEntry(const QString &screen);

    QList<Entry> m_stack;
    int m_nextId = 1;
};
