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
    // Centred in whole pixels and never beyond the top left corner (QRect::center() rounds
    // down, which left a 400 x 800 window at -1,-1 on a screen of that size).
    if (const QScreen *display = screen()) {
        const QRect area = display->availableGeometry();
        setPosition(area.x() + qMax(0, (area.width() - width()) / 2), area.y() + qMax(0, (area.height() - height()) / 2));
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
