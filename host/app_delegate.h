#pragma once
// The application: one window, and the process ends when it closes.
#include <QGuiApplication>

class AppDelegate : public QGuiApplication
{
public:
    AppDelegate(int &argc, char **argv)
        : QGuiApplication(argc, argv)
    {
        setOrganizationName(QStringLiteral("Mirelune"));
        setApplicationName(QStringLiteral("Mirelune"));
        setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    }

    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
};
