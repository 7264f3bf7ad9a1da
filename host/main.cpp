// The host program: the application, its one window and the view the library draws into.
#include "main.h"
#include "preferences.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickView>
#include <QScreen>

namespace {

// Connects the platform services the library uses: the preference store, by name.
void registerGeneratedPlugins(QQuickView &view)
{
    auto *preferences = new SharedPreferencesPlugin(&view);
    view.rootContext()->setContextProperty(QString::fromLatin1(SharedPreferencesPlugin::kRegistryName), preferences);
}

// The main window: phone-sized, centred, never smaller than 400 x 600.
void setUpMainAppWindow(QQuickView &view)
{
    view.setTitle(QStringLiteral("Mirelune"));
    view.resize(400, 800);
    if (const QScreen *screen = view.screen()) {
        const QRect area = screen->availableGeometry();
        view.setPosition(area.center() - QPoint(200, 400));
    }
    view.setMinimumSize(QSize(400, 600));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Mirelune"));
    QGuiApplication::setApplicationName(QStringLiteral("Mirelune"));
    QGuiApplication::setQuitOnLastWindowClosed(true);

    QQuickView view;
    setUpMainAppWindow(view);
    registerGeneratedPlugins(view);
    mirelune_main(&view);
    view.show();
    return app.exec();
}
