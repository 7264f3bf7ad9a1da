#pragma once
// Ends a start-up probe at the first frame it waits for: prints one line
// "<label> <epoch ms> <CPU ms> <peak RSS KiB>" from the thread that swapped the frame and leaves
// the process at once, so nothing queued after the frame is counted.
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace FirstFrame {

inline double millis(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

[[noreturn]] inline void reportAndExit(const char *label)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %.3f %.3f %ld\n", label, double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6,
                millis(usage.ru_utime) + millis(usage.ru_stime), usage.ru_maxrss);
    std::fflush(stdout);
    _exit(0);
}

// ready() is asked on the window's thread before each frame is synchronised; the first frame
// swapped after it holds ends the process. Without ready() the very first frame does.
inline void watch(QQuickWindow *window, const char *label, std::function<bool()> ready = {})
{
    auto armed = std::make_shared<std::atomic_bool>(!ready);
    if (ready) {
        QObject::connect(window, &QQuickWindow::afterAnimating, window, [armed, ready] {
            if (!armed->load() && ready())
                armed->store(true);
        });
    }
    // Direct: under a threaded render loop this runs on the render thread right after the swap.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [armed, label] {
        if (armed->load())
            reportAndExit(label);
    }, Qt::DirectConnection);
}

} // namespace FirstFrame
