#pragma once
// The application: one window, and the process ends when it closes.
#include <QGuiApplication>

// In Qt terms the application object itself (a QGuiApplication): it holds the application-wide
// settings and ends the process when the last window closes; the name is that of the other
// platform's application delegate.
class AppDelegate : public QGuiApplication
{
public:
    AppDelegate(int &argc, char **argv)
        : QGuiApplication(argc, argv)
    {
        setOrganizationName(QStringLiteral("Mirelune"));
        setApplicationName(QStringLiteral("Mirelune"));
        // The installed desktop entry: the shell shows its name and icon for the window.
        setDesktopFileName(QStringLiteral("io.github.mirelune.Mirelune"));
        setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    }

    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
};
