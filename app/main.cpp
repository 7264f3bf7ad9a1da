#include "main.h"

#include "auth_service.h"
#include "console.h"
#include "http_client.h"
#include "messages.h"
#include "module_directory.h"
#include "navigator.h"
#include "notification_scheduler.h"
#include "preferences.h"
#include "secure_store.h"
#include "services.h"
#include "text_glyph.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QThreadPool>
#include <QTranslator>

#include <cstdio>

extern void qml_register_types_Mirelune();

namespace {

QtMessageHandler qtHandler = nullptr;

// Console diagnostics are plain lines on standard output; Qt's own warnings keep their way.
void consoleHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtInfoMsg) {
        std::fputs(message.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    if (qtHandler)
        qtHandler(type, context, message);
}

} // namespace

void mirelune_setup_application()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    for (const char *catalog : {"qtbase", "qtdeclarative"}) {
        auto *translator = new QTranslator(qApp);
        if (translator->load(QLocale(), QString::fromLatin1(catalog), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
    TextGlyph::installFont();
    // Qt's raster engine splits each large fill of the software renderer across the global
    // thread pool, which grows to a thread per core: the first frame made seven threads for
    // fills of microseconds, about an eighth of a start's CPU time, and later frames waited on
    // them. One pool thread serves those fills and the answers decoded off this thread.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The controls style by name, read when a screen first imports the controls: the library
    // itself links no controls library, so a start whose first screen needs none loads none.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qml_register_types_Mirelune();
}

void mirelune_install_root(QQuickView *view)
{
    mirelune_setup_application();
    QQmlEngine *engine = view->engine();
    // The library's own modules are found in its resources first; the modules loaded at first
    // use (the article renderer's) beside it.
    engine->addImportPath(moduleDirectory());
    engine->addImportPath(QStringLiteral("qrc:/"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor(0xF5, 0xF7, 0xFA));
    view->setSource(QUrl(QStringLiteral("qrc:/Mirelune/shell/TovelaneApp.qml")));
    AuthService &auth = Services::auth();
    const auto firstScreen = [&auth] {
        if (Navigator *navigator = Services::navigator())
            navigator->start(auth.isLoggedIn() ? QStringLiteral("/") : QStringLiteral("/login"));
    };
    // While the stored session is read the root shows the waiting figure; the first screen follows.
    if (auth.restoring())
        QObject::connect(&auth, &AuthService::restored, view, firstScreen, Qt::SingleShotConnection);
    else
        firstScreen();
}

namespace {

QCoro::Task<void> start(QPointer<QQuickView> view)
{
    // Without a stored session this finishes at once and the first screen is the first frame;
    // with one, the window is up while the credential store is asked.
    QCoro::Task<void> restore = Services::auth().initialize();
    if (view)
        mirelune_install_root(view);
    co_await std::move(restore);
}

} // namespace

void mirelune_main(QQuickView *view)
{
    qtHandler = qInstallMessageHandler(consoleHandler);
    // The application's setup (locale, fonts, types) follows with the root, after the stored
    // session's restore has begun: the credential store answers on its own thread meanwhile.
    // The host registers the preference store with the view under its name; this is the one
    // place that reads it back.
    auto *preferences = qobject_cast<SharedPreferencesPlugin *>(
        view->rootContext()->contextProperty(QString::fromLatin1(SharedPreferencesPlugin::kRegistryName)).value<QObject *>());
    if (!preferences) {
        console(QStringLiteral("宿主没有登记偏好存储，使用默认的设置文件"));
        preferences = new SharedPreferencesPlugin(view);
    }
    // The services of the process, built once and owned by the view they serve.
    auto *auth = new AuthService(AuthService::builtOrigins(), *preferences, std::make_shared<KeychainStore>(), {}, view);
    // The transport is left to the end of the process: replies may outlast the view.
    Services::install({auth, new Navigator(view), new Messages(view), new HttpTransport});
    new NotificationScheduler(*preferences, view);
    start(view);
}
