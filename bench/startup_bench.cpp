// Start-up probe of the client: the host's own window and start-up path, ended at the first frame
// that shows the first screen (see first_frame.h for the line it prints). "prepare-session"
// stores a session the way the client does, so the next start restores it.
#include "app_delegate.h"
#include "first_frame.h"
#include "main_app_window.h"
#include "navigator.h"
#include "preferences.h"
#include "secure_store.h"
#include "services.h"

#include <QCoroTask>
#include <QDateTime>

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("app");
    AppDelegate app(argc, argv);

    if (mode == "prepare-session") {
        SharedPreferencesPlugin preferences;
        preferences.setString(QStringLiteral("user"), QStringLiteral(
            R"({"id":1,"username":"demo","email":null,"phone":"13800138000","avatar":null,"createdAt":null,"updatedAt":null})"));
        KeychainStore store;
        const QString created = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        const bool stored = QCoro::waitFor(store.write(QStringLiteral("token"), QStringLiteral(
            R"({"accessToken":"a.b.c","refreshToken":"a.b.c","tokenType":"Bearer","expiresIn":3600,"createdAt":"%1"})").arg(created)));
        return stored ? 0 : 1;
    }

    MainAppWindow window;
    // The first screen exists once the navigator holds it; the frame synchronised after that shows it.
    FirstFrame::watch(&window, mode.constData(), [&window] {
        return Services::navigator() && Services::navigator()->depth() > 0 && window.rootObject();
    });
    window.show();
    return app.exec();
}
