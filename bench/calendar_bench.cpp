// Calendar tab timings offscreen at 400 x 800 against the reference server with its demo data
// (a timed executable, not a test), over the services the entry point builds:
//  - paging forward month by month with a sideways swipe (mouse press, ten moves of 30 px 16 ms
//    apart, release) until the new month's dots are drawn. Slots are paced at 60 Hz; each slot's
//    time is all the GUI thread does in it (the input, animation ticks, the day marks' answer and
//    the window's own render of the previous slot's changes), so a slot over 16 ms is a lost frame;
//  - a selected-day change (the model's tap, the path a tapped cell takes) to the frame that lists
//    that day's events, forced with grabWindow: first visits ask the server, later ones find the
//    day already loaded (the list shows it at once, the server's fresh answer follows).
//   calendar_bench [months]   (default 24)
#include "auth_service.h"
#include "bench_support.h"
#include "calendar_screen.h"
#include "event.h"
#include "event_card.h"
#include "home_screen.h"
#include "http_client.h"
#include "main.h"
#include "memory_secure_store.h"
#include "messages.h"
#include "navigator.h"
#include "preferences.h"
#include "services.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>

using namespace Bench;

namespace {

constexpr double kFrameMs = 1000.0 / 60;

// The reference server on free loopback ports with the demo account; empty origins on failure.
struct Server {
    QTemporaryDir dir;
    QProcess process;
    QString output;

    QString line(const QString &prefix) const
    {
        for (const QString &l : output.split(QLatin1Char('\n'))) {
            if (l.startsWith(prefix))
                return l.mid(prefix.size()).trimmed();
        }
        return {};
    }

    bool start()
    {
        // A bench that crashes or is stopped takes its server with it.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start(QStringLiteral(MIRELUNE_SERVER_BINARY),
                      {QStringLiteral("--data"), dir.path(), QStringLiteral("--backend"), QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--content"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--no-dispatch"),
                       QStringLiteral("--seed-demo")});
        QElapsedTimer waited;
        waited.start();
        while (!output.contains(QStringLiteral("demo account")) && waited.elapsed() < 10000) {
            if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning)
                return false;
            output += QString::fromUtf8(process.readAllStandardOutput());
        }
        return output.contains(QStringLiteral("demo account"));
    }

    ~Server()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
    }
};

bool signIn(AuthService &auth)
{
    QEventLoop loop;
    bool done = false;
    bool ok = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<LoginResponse> login = auth.login(QStringLiteral("13800138000"), QStringLiteral("demo1234"));
            co_await std::move(login);
            ok = true;
        } catch (...) {
        }
        done = true;
        loop.quit();
    };
    run();
    if (!done)
        loop.exec();
    return ok;
}

// Runs the event loop until done() holds, at most timeoutMs; false on time-out.
template<typename F>
bool waitFor(F done, int timeoutMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    QTimer tick; // wakes the loop now and then, so the time-out is noticed
    tick.start(50);
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void printDistribution(const char *what, const QList<double> &v)
{
    const auto over = [&v](double ms) { return std::count_if(v.begin(), v.end(), [ms](double x) { return x > ms; }); };
    std::printf("%s: n=%lld median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms; over 8 ms: %lld, over 16 ms: %lld\n",
                what, (long long)v.size(), at(v, 0.5), at(v, 0.9), at(v, 0.99), at(v, 1.0), (long long)over(8),
                (long long)over(16));
}

// Mouse input straight into the window, stamped with a clock the swipe controls (flick speed is
// read from the stamps).
struct Mouse {
    QQuickView &view;
    ulong stamp = 1000;

    void send(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, view.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        event.setTimestamp(stamp);
        QCoreApplication::sendEvent(&view, &event);
    }
};

// Sleeps (without handling events, so they wait for the frame that handles them) until the next
// 60 Hz slot.
void paceFrom(const QElapsedTimer &clock, double &next)
{
    next += kFrameMs;
    const double wait = next - double(clock.nsecsElapsed()) / 1e6;
    if (wait > 0)
        QThread::usleep(ulong(wait * 1000));
    else
        next = double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    const int months = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    mirelune_setup_application();
    // The client's console lines (one per request) would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "the reference server did not start\n%s", qPrintable(server.output));
        return 1;
    }
    QTemporaryDir dir;
    SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
    AuthService auth({server.line(QStringLiteral("backend: ")), server.line(QStringLiteral("content: "))}, preferences,
                     std::make_shared<MemorySecureStore>());
    Navigator navigator;
    Messages messages;
    HttpTransport transport;
    Services::install({&auth, &navigator, &messages, &transport});
    if (!signIn(auth)) {
        std::fprintf(stderr, "the demo account could not sign in\n");
        return 1;
    }

    QQuickView view;
    view.resize(400, 800);
    mirelune_install_root(&view);
    view.show();
    Services::navigator()->start(QStringLiteral("/"));
    // The home screen that stays: the one the stack shows once its transition is over.
    QObject *stack = view.contentItem()->findChild<QObject *>(QStringLiteral("rootStack"));
    settle(100);
    if (!stack || !waitFor([stack] { return !stack->property("busy").toBool(); }))
        return 1;
    HomeScreenState *home = nullptr;
    waitFor([&] { return (home = findIn<HomeScreenState>(view.contentItem())) != nullptr; });
    if (!home)
        return 1;
    home->onItemTapped(2);
    CalendarScreenState *state = nullptr;
    if (!waitFor([&] { return (state = findIn<CalendarScreenState>(view.contentItem())) != nullptr; }))
        return 1;
    MonthCalendarModel *calendar = state->calendar();
    const auto marksShown = [calendar] { return calendar->hasMarkersFor(MonthCalendarModel::monthKey(calendar->focusedDay())); };
    if (!waitFor([&] { return marksShown() && state->listMode() != QLatin1String("loading"); }))
        return 1;
    auto *pages = view.contentItem()->findChild<QQuickItem *>(QStringLiteral("calendarPages"));
    if (!pages)
        return 1;
    view.grabWindow();
    // The tab must stay for the whole run: the pointers below are not rechecked.
    QPointer<CalendarScreenState> alive(state);
    settle(200);
    if (!alive) {
        std::fprintf(stderr, "the calendar tab was replaced\n");
        return 1;
    }

    // (b) first: a selected-day change to the frame that lists the day, in the month of today.
    const QDate today = calendar->focusedDay();
    const auto listed = [state](QDate day) {
        if (state->selectedDay() != day || !state->hasEventsFor(day) || state->listMode() == QLatin1String("loading"))
            return false;
        const QList<Event> expected = state->eventsForDay(day);
        if (state->events()->count() != expected.size())
            return false;
        for (int i = 0; i < expected.size(); ++i) {
            if (state->events()->itemAt<EventCardData>(i).event.id != expected[i].id)
                return false;
        }
        return true;
    };
    QList<double> fresh, loaded;
    int eventsListed = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int d = 1; d <= today.daysInMonth(); ++d) {
            const QDate day(today.year(), today.month(), d);
            // Today was listed on opening: not a first visit.
            if (day == state->selectedDay() || (pass == 0 && day == today))
                continue;
            QElapsedTimer t;
            t.start();
            calendar->tapDay(int(day.toJulianDay()));
            if (!waitFor([&] { return listed(day); }))
                return 1;
            view.grabWindow();
            (pass == 0 ? fresh : loaded) << double(t.nsecsElapsed()) / 1e6;
            eventsListed += pass == 0 ? int(state->events()->count()) : 0;
            // The refresh of a loaded day comes back too: let it land before the next change.
            settle(20);
        }
    }

    // (a) paging forward by swipes.
    int rendered = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&rendered] { ++rendered; });
    Mouse mouse{view};
    QList<double> frames;
    QList<int> framesPerPage;
    QList<QList<double>> byStep; // frame times by slot within a page: 0 press, 1-10 moves, 11 release
    double firstFrame = -1;
    const QPointF from = pages->mapToScene(QPointF(pages->width() * 0.8, pages->height() / 2));
    for (int m = 0; m < months; ++m) {
        const QDate expected = QDate(calendar->focusedDay().year(), calendar->focusedDay().month(), 1).addMonths(1);
        QElapsedTimer clock;
        clock.start();
        double next = 0;
        int step = 0;
        int count = 0;
        int settledAt = -1;
        // Press, ten moves, release: one frame each; then frames until the month's dots show.
        for (;; ++step) {
            paceFrom(clock, next);
            QElapsedTimer t;
            t.start();
            if (step == 0) {
                mouse.send(QEvent::MouseButtonPress, from, Qt::LeftButton);
            } else if (step <= 10) {
                mouse.stamp += 16;
                mouse.send(QEvent::MouseMove, from - QPointF(30 * step, 0), Qt::LeftButton);
            } else if (step == 11) {
                mouse.stamp += 16;
                mouse.send(QEvent::MouseButtonRelease, from - QPointF(300, 0), Qt::NoButton);
            }
            QCoreApplication::processEvents();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (firstFrame < 0)
                firstFrame = ms;
            else
                frames << ms;
            if (step >= byStep.size())
                byStep.resize(step + 1);
            byStep[step] << ms;
            ++count;
            const bool settled = step > 11 && !pages->property("moving").toBool() && calendar->focusedDay() == expected
                                 && marksShown();
            // One more slot: the render of what the last one changed.
            if (settled && settledAt < 0)
                settledAt = step;
            else if (settledAt >= 0)
                break;
            if (step > 600) {
                std::fprintf(stderr, "month %d did not settle (focused %s)\n", m + 1,
                             qPrintable(calendar->focusedDay().toString(Qt::ISODate)));
                return 1;
            }
        }
        framesPerPage << count;
        mouse.stamp += 500;
    }

    std::printf("calendar of %s, %d months paged by swipes to %s\n", qPrintable(today.toString(Qt::ISODate)), months,
                qPrintable(calendar->focusedDay().toString(QStringLiteral("yyyy-MM"))));
    std::printf("paging: first frame %.2f ms; frames per page %d to %d\n", firstFrame,
                *std::min_element(framesPerPage.begin(), framesPerPage.end()),
                *std::max_element(framesPerPage.begin(), framesPerPage.end()));
    printDistribution("paging frames after the first", frames);
    for (qsizetype i = 0; i < byStep.size(); ++i) {
        if (at(byStep[i], 1.0) > 8)
            std::printf("  slot %lld of a page: median %.2f ms, max %.2f ms\n", (long long)i, at(byStep[i], 0.5),
                        at(byStep[i], 1.0));
    }
    std::printf("(%d frames rendered by the window's render loop in %lld slots)\n", rendered,
                (long long)frames.size() + 1);
    printDistribution("day change to its list, first visit (server asked)", fresh);
    printDistribution("day change to its list, day already loaded", loaded);
    std::printf("(%d events listed over the first visits)\n", eventsListed);
    return 0;
}
