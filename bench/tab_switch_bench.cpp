// Tab switch probe: the time from a tap on a navigation-bar tab to the first frame that shows
// its screen, for the event list tab and the profile tab taking turns in one run. Prints one
// line per tab with the first (cold) time and the median of the following taps, and the ratio.
//   tab_switch_bench [rounds]   (run offscreen or under Xvfb)
#include "bench_support.h"
#include "home_screen.h"
#include "main.h"
#include "navigator.h"
#include "services.h"
#include "auth_service.h"
#include "http_client.h"
#include "messages.h"
#include "preferences.h"
#include "secure_store.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Bench;

namespace {

HomeScreenState *findHome(QQuickItem *item)
{
    for (QObject *child : item->children()) {
        if (auto *home = qobject_cast<HomeScreenState *>(child))
            return home;
    }
    for (QQuickItem *child : item->childItems()) {
        if (HomeScreenState *home = findHome(child))
            return home;
    }
    return nullptr;
}

// Milliseconds from the tap to the next frame.
double tapToFrame(QQuickView &view, HomeScreenState &home, int tab)
{
    QEventLoop loop;
    QElapsedTimer clock;
    double ms = -1;
    const auto frame = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        ms = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    clock.start();
    home.onItemTapped(tab);
    view.update();
    loop.exec();
    QObject::disconnect(frame);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
    QGuiApplication app(argc, argv);
    mirelune_setup_application();
    // The services the entry point would build, over a throwaway preference file; signed out, so
    // both tabs meet the same failing first load.
    QTemporaryDir dir;
    SharedPreferencesPlugin preferences(dir.filePath(QStringLiteral("settings.ini")));
    AuthService auth(AuthService::builtOrigins(), preferences, std::make_shared<KeychainStore>());
    Navigator navigator;
    Messages messages;
    HttpTransport transport;
    Services::install({&auth, &navigator, &messages, &transport});
    QQuickView view;
    view.resize(400, 800);
    mirelune_install_root(&view);
    view.show();
    Services::navigator()->start(QStringLiteral("/"));
    settle(500);
    HomeScreenState *home = findHome(view.contentItem());
    if (!home) {
        std::fprintf(stderr, "no home screen\n");
        return 1;
    }
    std::vector<double> list, profile;
    // The list tab is shown at start: go to the profile first, then take turns.
    for (int i = 0; i < rounds; ++i) {
        profile.push_back(tapToFrame(view, *home, HomeScreenState::kProfileTab));
        settle(100);
        list.push_back(tapToFrame(view, *home, 0));
        settle(100);
    }
    const double coldProfile = profile.front(), coldList = list.front();
    profile.erase(profile.begin());
    list.erase(list.begin());
    const double mp = median(profile), ml = median(list);
    std::printf("list    first %.1f ms, median %.1f ms\n", coldList, ml);
    std::printf("profile first %.1f ms, median %.1f ms\n", coldProfile, mp);
    std::printf("ratio profile/list: first %.2f, median %.2f (%d taps each)\n", coldProfile / coldList, mp / ml,
                rounds);
    return 0;
}
