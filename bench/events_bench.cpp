// Event list timings and memory, offscreen at 400 x 800 (a timed executable, not a test):
//  - a page's answer to the cards on screen: decoding the JSON text, reading the records, making
//    the card texts, the model update and the forced frame that shows it (first page: model
//    reset and ten new cards; further pages: rows appended below the view);
//  - flicking through 500 loaded cards, 48 px a frame (about 2 900 px/s at 60 Hz), each frame
//    forced with grabWindow (polish, delegate creation, sync, render), as distribution;
//  - resident memory before and after (VmRSS with the first page shown, VmHWM at the end).
// The list is the first tab's: the same EventCard delegate, spacing and margins, over the same
// PagedListModel of EventCardData; the pages come from memory instead of the network.
#include "event.h"
#include "event_card.h"
#include "main.h"
#include "paged_list_model.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPages = 50;
constexpr int kPageSize = 10;

// One page of the list endpoint's answer, varied like a real account's events.
QByteArray pageText(int page)
{
    QByteArray body = R"({"content":[)";
    for (int i = 0; i < kPageSize; ++i) {
        const int id = page * kPageSize + i + 1;
        const bool lunar = id % 4 == 0;
        QString e = QStringLiteral(R"({"id":%1,"title":"%2","category":%3,"tag":"%4","description":"%5",)")
                        .arg(QString::number(id),
                             id % 7 == 0 ? QStringLiteral("一个比较长的事件标题，用来看看换行以后的卡片%1").arg(id)
                                         : QStringLiteral("事件%1").arg(id),
                             QString::number(id % 6 + 1), id % 3 == 0 ? QStringLiteral("家人") : QString(),
                             id % 2 == 0 ? QStringLiteral("记得提前准备礼物，顺便约好吃饭的地方") : QString());
        e += lunar ? QStringLiteral(R"("lunarYear":1960,"lunarMonth":%1,"lunarDay":%2,)").arg(id % 12 + 1).arg(id % 29 + 1)
                   : QStringLiteral(R"("solarYear":2025,"solarMonth":%1,"solarDay":%2,)").arg(id % 12 + 1).arg(id % 28 + 1);
        e += QStringLiteral(R"("repeatType":"YEARLY","repeatInterval":0,"daysDisplayText":"还有 %1 天","status":"%2",)"
                            R"("nextReminderDate":"2025-09-14T09:00:00","createdAt":"2025-01-02T03:04:05",)"
                            R"("reminderConfigs":[{"id":%1,"eventId":%1,"reminderDays":1,"reminderTime":"09:00",)"
                            R"("reminderOrder":1,"type":"sms","sendSms":1,"sendWechat":1}],)"
                            R"("customDataList":[{"dataKey":"礼物","dataValue":"围巾","dataOrder":0}]})")
                 .arg(id)
                 .arg(id % 11 == 0 ? QStringLiteral("COMPLETED") : QStringLiteral("ACTIVE"));
        body += (i ? "," : "") + e.toUtf8();
    }
    return body + R"(],"hasNext":)" + (page + 1 < kPages ? "true" : "false") + R"(,"totalElements":500})";
}

// What the list's fetcher does with an answer: JSON text to records to card texts.
PagedListModel::Page decode(const QByteArray &text)
{
    Json data = Json::parse(text.constData(), text.constData() + text.size());
    const QDateTime now = Event::readingMoment();
    QList<Event> events;
    for (Json &element : data["content"])
        events.append(Event::fromJson(std::move(element), now));
    return {EventCardData::fromEvents(events), data["hasNext"].get<bool>()};
}

QCoro::Task<PagedListModel::Page> answer(const QByteArray *text)
{
    co_return decode(*text);
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double at(QList<double> v, double q)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(q * double(v.size())))];
}

qint64 statusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void printDistribution(const char *what, const QList<double> &v)
{
    std::printf("%s: n=%lld median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", what, (long long)v.size(),
                at(v, 0.5), at(v, 0.9), at(v, 0.99), at(v, 1.0));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    mirelune_setup_application();

    QList<QByteArray> pages;
    for (int p = 0; p < kPages; ++p)
        pages << pageText(p);

    PagedListModel model(EventCardData::staticMetaObject);
    model.setFetcher([&pages](int page) { return answer(&pages.at(page)); });

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.rootContext()->setContextProperty(QStringLiteral("cards"), &model);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(400, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/EventListBench.qml")));
    if (view.status() != QQuickView::Ready)
        return 1;
    view.show();
    QQuickItem *list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("list"));

    // Decoding alone: text to records to card texts, one page.
    QList<double> decodeMs;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        const PagedListModel::Page page = decode(pages.at(i % kPages));
        decodeMs << msSince(t);
        Q_UNUSED(page);
    }

    // The first page: reload (decode, model reset) and the frame with ten new cards.
    QList<double> firstPageMs;
    double veryFirst = 0;
    for (int i = 0; i < 31; ++i) {
        QElapsedTimer t;
        t.start();
        model.reload();
        view.grabWindow();
        const double ms = msSince(t);
        if (i == 0)
            veryFirst = ms;
        else
            firstPageMs << ms;
        QCoreApplication::processEvents();
    }
    const qint64 rssStart = statusKiB("VmRSS:");

    // Further pages: append below the view, and the frame after.
    QList<double> morePageMs;
    while (model.hasMore()) {
        QElapsedTimer t;
        t.start();
        model.loadMore();
        view.grabWindow();
        morePageMs << msSince(t);
        QCoreApplication::processEvents();
    }

    // Flicking to the end and back, 48 px a frame.
    QList<double> frameMs;
    double firstFrame = 0;
    const qreal end = list->property("contentHeight").toReal() - list->height();
    bool first = true;
    for (int pass = 0; pass < 2; ++pass) {
        for (qreal y = 0; y <= end; y += 48) {
            const qreal pos = pass == 0 ? y : end - y;
            QElapsedTimer t;
            t.start();
            list->setProperty("contentY", pos);
            view.grabWindow();
            const double ms = msSince(t);
            if (first)
                firstFrame = ms;
            else
                frameMs << ms;
            first = false;
            QCoreApplication::processEvents();
        }
    }
    const qint64 peak = statusKiB("VmHWM:");

    std::printf("events loaded: %d, content height %.0f px\n", model.count(), double(end + list->height()));
    printDistribution("decode a page (JSON text to card texts)", decodeMs);
    std::printf("first page to frame, very first (types compiled): %.2f ms\n", veryFirst);
    printDistribution("first page to frame (decode, model reset, 10 cards, frame)", firstPageMs);
    printDistribution("further page to frame (decode, rows appended, frame)", morePageMs);
    std::printf("flick: first frame %.2f ms\n", firstFrame);
    printDistribution("flick frames after the first", frameMs);
    const auto over16 = std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 16.0; });
    std::printf("flick frames over 16 ms: %lld of %lld\n", (long long)over16, (long long)frameMs.size());
    std::printf("RSS with the first page shown: %.1f MiB; peak after 500 events and the flick: %.1f MiB (+%.1f MiB)\n",
                double(rssStart) / 1024, double(peak) / 1024, double(peak - rssStart) / 1024);
    return 0;
}
