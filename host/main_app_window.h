#pragma once
// The main window: a phone-sized view the app library draws into.
#include <QQuickView>

class MainAppWindow : public QQuickView
{
public:
    MainAppWindow();

private:
    // Creates the library's view, sizes and centres the window, registers the platform services.
    void awakeFromNib();
    void registerGeneratedPlugins();
};
