#pragma once
// The main window: a phone-sized view the app library draws into.
#include <QQuickView>

class MainAppWindow : public QQuickView
{
public:
    MainAppWindow();

private:
    // The window's one-time set-up, called from the constructor (Qt has no interface file that
    // wakes a window): sizes and centres it, registers the platform services, starts the library.
    void awakeFromNib();
    // Puts the host's services into the view's root QML context (its "registry"), each under its
    // name; today only the preference store.
    void registerGeneratedPlugins();
};
