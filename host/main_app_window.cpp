#include "main_app_window.h"

#include "main.h"
#include "preferences.h"

#include <QQmlContext>
#include <QScreen>

MainAppWindow::MainAppWindow()
{
    awakeFromNib();
}

void MainAppWindow::awakeFromNib()
{
    setTitle(QStringLiteral("Mirelune"));
    resize(400, 800);
    if (const QScreen *display = screen()) {
        const QRect area = display->availableGeometry();
        setPosition(area.center() - QPoint(200, 400));
    }
    setMinimumSize(QSize(400, 600));
    registerGeneratedPlugins();
    mirelune_main(this);
}

// The preference store, registered with the view by name for the library to find.
void MainAppWindow::registerGeneratedPlugins()
{
    auto *preferences = new SharedPreferencesPlugin(this);
    rootContext()->setContextProperty(QString::fromLatin1(SharedPreferencesPlugin::kRegistryName), preferences);
}
