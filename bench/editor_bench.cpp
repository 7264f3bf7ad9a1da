// Event editor timings. Without arguments: pushing the add-event screen and opening its date
// picker, each from the call to the first frame that shows it, against pushing an empty page the
// same way in the same run (medians; the screens take turns; each frame is forced, see toNextFrame). With "--body": the save body of a
// form with 10 reminders and 10 custom entries (Google Benchmark).
#include "app_delegate.h"
#include "add_event_screen.h"
#include "main_app_window.h"
#include "navigator.h"
#include "services.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

void BM_SaveBody10x10(benchmark::State &state)
{
    AddEventScreenState screen;
    EventForm &f = *screen.form();
    f.setTitle(QStringLiteral("妈妈的生日"));
    f.setDescription(QStringLiteral("记得提前订蛋糕，晚上一起吃饭。"));
    for (int i = 1; i <= 10; ++i) {
        f.addReminderConfig();
        f.toggleChannel(i, QStringLiteral("wechat"));
        f.toggleChannel(i, QStringLiteral("email"));
        f.addCustomField();
        f.updateCustomField(i, QStringLiteral("key"), QStringLiteral("礼物%1").arg(i));
        f.updateCustomField(i, QStringLiteral("value"), QStringLiteral("一束花和一张贺卡"));
    }
    for (auto _ : state) {
        Json body = f.saveBody(42, true);
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_SaveBody10x10);

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The last toNextFrame's CPU time on this thread (all of the work is here: the software
// renderer draws a forced frame on the calling thread), which other processes do not inflate.
double g_lastCpuMs = 0;

// Milliseconds from act() to a rendered frame. The frame is forced (grabWindow polishes, syncs
// and renders at once), so the render loop's frame pacing does not count.
double toNextFrame(QQuickWindow *window, const std::function<void()> &act)
{
    QElapsedTimer timer;
    const double cpu0 = threadCpuMs();
    timer.start();
    act();
    const QImage frame = window->grabWindow();
    const double ms = timer.nsecsElapsed() / 1e6;
    g_lastCpuMs = threadCpuMs() - cpu0;
    Q_UNUSED(frame);
    QCoreApplication::processEvents(); // whatever the act left queued, outside the timing
    return ms;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

int screenTimings(int argc, char *argv[])
{
    AppDelegate app(argc, argv);
    MainAppWindow window;
    window.show();
    // Until the first screen is up.
    {
        QEventLoop loop;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
            if (Services::navigator() && Services::navigator()->depth() > 0 && window.rootObject())
                loop.quit();
        });
        loop.exec();
    }
    QObject *stack = window.rootObject()->findChild<QObject *>(QStringLiteral("rootStack"));
    // The root's own way: its stack's push of a URL.
    const auto run = [stack](const QString &code) {
        QQmlExpression expression(qmlContext(stack), stack, code);
        expression.evaluate();
        if (expression.hasError())
            std::fprintf(stderr, "%s\n", qPrintable(expression.error().toString()));
    };
    const auto push = [run](const QString &url) { run(QStringLiteral("push(\"%1\", {})").arg(url)); };
    const auto pop = [run] { run(QStringLiteral("pop()")); };
    const QString empty = QStringLiteral("qrc:/bench/EmptyPage.qml");
    const QString add = Navigator::screenUrl(QStringLiteral("AddEventScreen"));

    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QList<double> emptyMs, addMs, pickerMs, reopenMs, emptyCpu, addCpu, pickerCpu;
    double firstEmpty = 0, firstAdd = 0, firstPicker = 0;
    for (int i = 0; i <= runs; ++i) {
        const double e = toNextFrame(&window, [&] { push(empty); });
        const double eCpu = g_lastCpuMs;
        toNextFrame(&window, pop);
        const double a = toNextFrame(&window, [&] { push(add); });
        const double aCpu = g_lastCpuMs;
        QQuickItem *page = qvariant_cast<QQuickItem *>(stack->property("currentItem"));
        QObject *form = page ? page->findChild<QObject *>(QStringLiteral("eventFormView")) : nullptr;
        QObject *picker = form ? form->findChild<QObject *>(QStringLiteral("datePicker")) : nullptr;
        if (!picker) {
            std::fprintf(stderr, "add-event screen or its date picker not found\n");
            return 1;
        }
        const double p = toNextFrame(&window, [&] { QMetaObject::invokeMethod(form, "openDatePicker"); });
        const double pCpu = g_lastCpuMs;
        toNextFrame(&window, [&] { QMetaObject::invokeMethod(picker, "close"); });
        const double again = toNextFrame(&window, [&] { QMetaObject::invokeMethod(form, "openDatePicker"); });
        toNextFrame(&window, [&] { QMetaObject::invokeMethod(picker, "close"); });
        toNextFrame(&window, pop);
        if (i > 0)
            reopenMs << again;
        if (i == 0) { // the first time loads and compiles the types
            firstEmpty = e;
            firstAdd = a;
            firstPicker = p;
            continue;
        }
        emptyMs << e;
        addMs << a;
        pickerMs << p;
        emptyCpu << eCpu;
        addCpu << aCpu;
        pickerCpu << pCpu;
    }
    const double base = median(emptyMs);
    std::printf("first time: empty page %.1f ms, add-event screen %.1f ms, date picker %.1f ms\n", firstEmpty, firstAdd,
                firstPicker);
    std::printf("median of %d: empty page %.2f ms, add-event screen %.2f ms (%.2fx), date picker %.2f ms (%.2fx)\n",
                runs, base, median(addMs), median(addMs) / base, median(pickerMs), median(pickerMs) / base);
    std::printf("CPU time, median of %d: empty page %.2f ms, add-event screen %.2f ms (%.2fx), date picker %.2f ms (%.2fx)\n",
                runs, median(emptyCpu), median(addCpu), median(addCpu) / median(emptyCpu), median(pickerCpu),
                median(pickerCpu) / median(emptyCpu));
    std::printf("date picker opened again on the same screen: %.2f ms (%.2fx)\n", median(reopenMs), median(reopenMs) / base);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--body") == 0) {
        argv[1] = argv[0];
        --argc;
        ++argv;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    return screenTimings(argc, argv);
}
