// Start-up probe: at the first frame of the first screen it prints one line
// "<mode> <epoch milliseconds> <peak RSS KiB>" and exits; the caller subtracts its launch time. Mode "bare" shows a plain Qt Quick
// window; mode "app" runs the host's own window and start-up path.
#include "app_delegate.h"
#include "main_app_window.h"
#include "navigator.h"
#include "auth_service.h"
#include "preferences.h"
#include "secure_store.h"
#include "services.h"

#include <QCoroTask>
#include <QDateTime>

#include <QQuickView>
#include <QTimer>

#include <sys/resource.h>

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("app");
    AppDelegate app(argc, argv);

    if (mode == "prepare-session") {
        // Stores a session the way the client does, so the next start restores it.
        SharedPreferencesPlugin preferences;
        preferences.setString(QStringLiteral("user"), QStringLiteral(
            R"({"id":1,"username":"demo","email":null,"phone":"13800138000","avatar":null,"createdAt":null,"updatedAt":null})"));
        KeychainStore store;
        const QString created = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        const bool stored = QCoro::waitFor(store.write(QStringLiteral("token"), QStringLiteral(
            R"({"accessToken":"a.b.c","refreshToken":"a.b.c","tokenType":"Bearer","expiresIn":3600,"createdAt":"%1"})").arg(created)));
        return stored ? 0 : 1;
    }

    std::unique_ptr<QQuickView> bare;
    std::unique_ptr<MainAppWindow> window;
    auto report = [&] {
        std::printf("%s %lld %ld\n", mode.constData(), QDateTime::currentMSecsSinceEpoch(), peakRssKiB());
        std::fflush(stdout);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };
    if (mode == "bare") {
        bare = std::make_unique<QQuickView>();
        bare->resize(400, 800);
        bare->setSource(QUrl(QStringLiteral("qrc:/bench/Bare.qml")));
        QObject::connect(bare.get(), &QQuickWindow::frameSwapped, &app, report, Qt::SingleShotConnection);
        bare->show();
    } else {
        window = std::make_unique<MainAppWindow>();
        // The first screen exists once the navigator holds it; the next frame shows it.
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, &app, [&] {
            if (Services::navigator() && Services::navigator()->depth() > 0 && window->rootObject())
                report();
        });
        window->show();
    }
    return app.exec();
}
