// Frame times of the signed-in client, offscreen at 400 x 800, against the reference server with
// its demo account topped up to 60 events (six pages of the list):
//  - flick: the event list from the top to its end, further pages loading on the way, then back up;
//  - tabs: every tab of the navigation bar in turn, each tab's frames from the tap to half a second
//    after it (its first load settles well within that), one scenario per tab.
// Frames are paced at 60 Hz: each tick moves the list (or taps a tab) and renders a frame. A frame's
// time runs from its start (the tick's due time, or when the window itself asked for a frame) to the
// frame shown, so GUI-thread work that delays a tick counts in that frame; frames the window asks
// for between ticks (an answer arrived, an animation ran) follow the platform's short wait (5 ms
// offscreen) and are timed from the request. Per scenario: p50, p90, p99 and max of the ticks'
// frames, and the frames over 8 ms and over 16 ms (those drawn between ticks included), the first
// frame of each scenario apart.
//   frames_bench [px per frame (48)] [tab rounds (5; 0: the flick alone)] [tabs in turn (1,2,3,0)]
// Tabs: 0 the event list, 1 tutorials, 2 calendar, 3 profile.
#include "api_service.h"
#include "bench_support.h"
#include "auth_service.h"
#include "home_screen.h"
#include "http_client.h"
#include "list_screen.h"
#include "main.h"
#include "memory_secure_store.h"
#include "messages.h"
#include "navigator.h"
#include "preferences.h"
#include "reference_server.h"
#include "services.h"
#include "test_session.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

using namespace Bench;

namespace {

constexpr qint64 kTickNs = 16'666'667;
constexpr int kEvents = 60;

// Events beside the demo account's, varied like a real account's: long titles, long notes, lunar dates.
QCoro::Task<void> addEvents(int count)
{
    for (int i = 0; i < count; ++i) {
        Json body = Json::object();
        const bool lunar = i % 4 == 0;
        const std::string n = std::to_string(i + 1);
        body["title"] = i % 7 == 0 ? "一个比较长的事件标题，用来看看换行以后的卡片会是什么样子" + n : "纪念日" + n;
        body["description"] = i % 3 == 0   ? Json("记得提前准备礼物，顺便约好吃饭的地方；如果下雨就改到室内，"
                                                  "别忘了带上相册和那封一直没寄出的信。")
                              : i % 3 == 1 ? Json("带花")
                                           : Json(nullptr);
        body["category"] = i % 6 + 1;
        if (i % 5 == 0)
            body["tag"] = "家人";
        body["solarYear"] = lunar ? Json(nullptr) : Json(2000 + i % 20);
        body["solarMonth"] = lunar ? Json(nullptr) : Json(i % 12 + 1);
        body["solarDay"] = lunar ? Json(nullptr) : Json(i % 28 + 1);
        body["lunarYear"] = lunar ? Json(1990) : Json(nullptr);
        body["lunarMonth"] = lunar ? Json(i % 12 + 1) : Json(nullptr);
        body["lunarDay"] = lunar ? Json(i % 29 + 1) : Json(nullptr);
        body["repeatType"] = "YEARLY";
        body["repeatInterval"] = 1;
        body["status"] = "ACTIVE";
        Json reminder = Json::object();
        reminder["reminderDays"] = 1;
        reminder["reminderTime"] = "09:00";
        reminder["reminderOrder"] = 1;
        reminder["sendSms"] = 1;
        body["reminderConfigs"] = Json::array({reminder});
        body["customDataList"] = Json::array();
        QCoro::Task<Event> create = ApiService::createEventFull(body);
        co_await std::move(create);
    }
}

struct Frame {
    double ms;
    // The frame showing a tick's step; else one the window drew by itself between ticks.
    bool tick;
};

// Every frame the window shows, timed from its start: a tick's due time, or the moment the window
// asked for a frame by itself (an answer arrived, an animation ran).
class FrameClock : public QObject
{
public:
    explicit FrameClock(QQuickWindow &window) : m_window(window)
    {
        m_clock.start();
        window.installEventFilter(this);
        connect(&window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_start >= 0)
                m_frames.push_back({double(m_clock.nsecsElapsed() - m_start) / 1e6, m_inTick});
            m_start = -1;
        });
        // A request with nothing to show renders without a swap: it starts no frame.
        connect(&window, &QQuickWindow::afterFrameEnd, this, [this] { m_start = -1; });
    }

    qint64 now() const { return m_clock.nsecsElapsed(); }

    // Waits for the tick's due time, runs the step, and renders the frame at once, as a display
    // asking for its next frame would.
    void tick(qint64 due, const std::function<void()> &step)
    {
        waitUntil(due);
        m_inTick = true;
        m_start = due;
        const qsizetype before = m_frames.size();
        step();
        m_window.update();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&m_window, &request);
        m_inTick = false;
        if (qsizetype(m_frames.size()) == before)
            std::fprintf(stderr, "a tick showed no frame\n");
    }

    // Frames recorded since the last call.
    std::vector<Frame> take() { return std::exchange(m_frames, {}); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A frame is rendered as its request is handled, so the newest request starts the next frame.
        if (event->type() == QEvent::UpdateRequest && !m_inTick)
            m_start = m_clock.nsecsElapsed();
        return false;
    }

private:
    void waitUntil(qint64 due)
    {
        // Timers count whole milliseconds: the rest is spent handling events as they come.
        if (const int ms = int((due - now()) / 1'000'000); ms > 0) {
            QEventLoop loop;
            QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        while (now() < due)
            QCoreApplication::processEvents();
    }

    QQuickWindow &m_window;
    QElapsedTimer m_clock;
    qint64 m_start = -1;
    bool m_inTick = false;
    std::vector<Frame> m_frames;
};

// Paced ticks: the next due time, or now when the last frame ran late.
struct Pacer {
    FrameClock &clock;
    qint64 due;
    explicit Pacer(FrameClock &c) : clock(c), due(c.now()) {}
    void tick(const std::function<void()> &step)
    {
        due = std::max(due + kTickNs, clock.now());
        clock.tick(due, step);
    }
};

// Percentiles over the frames of the ticks (one per 60 Hz period, as a display shows them); the
// counts over 8 and 16 ms over every frame, those drawn between ticks included.
void report(const char *scenario, std::vector<Frame> frames)
{
    if (frames.empty())
        return;
    // The first frame showing a step; frames the window drew before it stay with the rest.
    const auto firstTick = std::find_if(frames.begin(), frames.end(), [](const Frame &f) { return f.tick; });
    if (firstTick == frames.end())
        return;
    const double first = firstTick->ms;
    frames.erase(firstTick);
    std::vector<double> ticks, between;
    for (const Frame &f : frames)
        (f.tick ? ticks : between).push_back(f.ms);
    const auto over = [&](double ms) {
        return std::count_if(frames.begin(), frames.end(), [ms](const Frame &f) { return f.ms > ms; });
    };
    std::printf("%-13s first %6.2f | %4zu frames: p50 %5.2f  p90 %5.2f  p99 %5.2f  max %6.2f | between: %5zu, max %6.2f "
                "| over 8 ms: %3ld, over 16 ms: %3ld\n",
                scenario, first, ticks.size(), at(ticks, 0.5), at(ticks, 0.9), at(ticks, 0.99), at(ticks, 1.0),
                between.size(), at(between, 1.0), long(over(8)), long(over(16)));
}

} // namespace

int main(int argc, char *argv[])
{
    const qreal step = argc > 1 ? std::max(1, std::atoi(argv[1])) : 48;
    const int rounds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The client's console lines (qInfo) would bury the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type != QtInfoMsg || qstrcmp(context.category, "default") != 0)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QGuiApplication app(argc, argv);
    mirelune_setup_application();

    ReferenceServer server(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
    if (!server.started()) {
        std::fprintf(stderr, "the reference server did not start\n");
        return 1;
    }
    // The services the entry point builds, over a throwaway preference file; the token in memory.
    QTemporaryDir dir;
    SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
    AuthService auth(AuthService::Origins{server.backend(), server.content()}, preferences,
                     std::make_shared<MemorySecureStore>());
    Navigator navigator;
    Messages messages;
    HttpTransport transport;
    Services::install({&auth, &navigator, &messages, &transport});
    try {
        await(auth.login(QStringLiteral("13800138000"), QStringLiteral("demo1234")));
        const EventListPage shown = await(ApiService::getActiveEventsWithPagination(0));
        await(addEvents(std::max<int>(0, kEvents - int(shown.totalElements))));
    } catch (const Failure &f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.printable()));
        return 1;
    }

    QQuickView view;
    view.resize(400, 800);
    mirelune_install_root(&view);
    view.show();
    Services::navigator()->start(QStringLiteral("/"));
    FrameClock clock(view);
    ListScreenState *screen = nullptr;
    for (int i = 0; i < 100 && !(screen && screen->bodyState() == QLatin1String("cards")); ++i) {
        settle(50);
        screen = findIn<ListScreenState>(view.contentItem());
    }
    auto *list = findIn<QQuickItem>(view.contentItem(), QStringLiteral("eventList"));
    HomeScreenState *home = findIn<HomeScreenState>(view.contentItem());
    if (!screen || !list || !home || screen->bodyState() != QLatin1String("cards")) {
        std::fprintf(stderr, "the event list did not show its first page\n");
        return 1;
    }
    settle(300);
    clock.take();
    const bool software = view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    std::printf("%s scene graph; %.0f px a frame; load: ", software ? "software" : "hardware", double(step));
    std::fflush(stdout);
    [[maybe_unused]] const int shown = std::system("uptime");

    // Down to the end, further pages loading as the end comes near; then back to the top.
    Pacer pacer(clock);
    const auto end = [list] {
        return list->property("originY").toReal() + list->property("contentHeight").toReal()
               + list->property("bottomMargin").toReal() - list->height();
    };
    int waiting = 0;
    for (int guard = 0; guard < 20000; ++guard) {
        const qreal y = list->property("contentY").toReal();
        const bool atEnd = y >= end() - 0.5;
        if (atEnd && !screen->events()->hasMore() && !screen->events()->loadingMore())
            break;
        if (atEnd)
            ++waiting;
        pacer.tick([&] { list->setProperty("contentY", std::min(y + step, end())); });
    }
    std::vector<Frame> down = clock.take();
    const int cards = screen->events()->count();
    while (list->property("contentY").toReal() > list->property("originY").toReal() + 0.5) {
        const qreal y = list->property("contentY").toReal();
        pacer.tick([&] { list->setProperty("contentY", std::max(y - step, list->property("originY").toReal())); });
    }
    std::vector<Frame> up = clock.take();
    std::printf("%d cards, %.0f px; %d frames waited at the end for a page\n", cards,
                double(end() + list->height()), waiting);
        report("flick down", down);
    report("flick up", up);

    // Each tab in turn, from the list: the tap's frame, then half a second of frames.
    std::vector<int> order;
    for (const QString &tab : QString::fromLatin1(argc > 3 ? argv[3] : "1,2,3,0").split(QLatin1Char(','))) {
        if (const int i = tab.toInt(); i >= 0 && i <= HomeScreenState::kProfileTab)
            order.push_back(i);
    }
    const char *const names[] = {"list", "tutorials", "calendar", "profile"};
    std::vector<Frame> tabs[4];
    std::vector<double> taps[4];
    for (int r = 0; r < rounds; ++r) {
        for (int tab : order) {
            pacer.tick([&] { home->onItemTapped(tab); });
            std::vector<Frame> frames = clock.take();
            for (const Frame &f : frames) {
                if (f.tick)
                    taps[tab].push_back(f.ms);
            }
            for (int i = 0; i < 30; ++i)
                pacer.tick([] {});
            const std::vector<Frame> rest = clock.take();
            frames.insert(frames.end(), rest.begin(), rest.end());
            tabs[tab].insert(tabs[tab].end(), frames.begin(), frames.end());
        }
    }
    for (int tab : order)
        report(qPrintable(QStringLiteral("tab ") + QLatin1String(names[tab])), tabs[tab]);
    for (int tab : order) {
        if (taps[tab].size() < 2)
            continue;
        const double first = taps[tab].front();
        taps[tab].erase(taps[tab].begin());
        std::printf("tap to %-9s first %6.2f ms, then median %5.2f ms, max %5.2f ms\n", names[tab], first,
                    at(taps[tab], 0.5), at(taps[tab], 1.0));
    }
    return 0;
}
