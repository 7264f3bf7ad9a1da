#pragma once
// The signed-in user's main screen: four tabs, only the selected one's screen exists.
#include "mirelune_export.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT HomeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    // The QML file of the selected tab's screen.
    Q_PROPERTY(QUrl screenUrl READ screenUrl NOTIFY selectedIndexChanged)

public:
    static constexpr int kProfileTab = 3;

    explicit HomeScreenState(QObject *parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    QUrl screenUrl() const;

    // The navigation bar's tap.
    Q_INVOKABLE void onItemTapped(int index);

Q_SIGNALS:
    void selectedIndexChanged();
    // The profile screen must be made anew although its tab was already shown.
    void screenRenewRequested();

private:
    int m_selectedIndex = 0;
};
