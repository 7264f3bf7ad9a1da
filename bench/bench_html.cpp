// Article rendering: layout and first paint of a 20 KB and a 200 KB article at 400 px, beside Qt's
// own rich text laying out and painting the same HTML; then the paint of every strip a scroll
// through the long article makes (one strip is the most a frame paints).
#include "html_document.h"
#include "html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Layout width and image width in pixels for both renderers and for the scrolling view.
constexpr int kWidth = 400;
// Height of the first paint's clip and of the view's visible area.
constexpr int kViewport = 800;

// Appends numbered sections until the UTF-8 size reaches bytes. Each section mixes Chinese and
// English text, bold text, a link, and both list kinds. Size is counted in UTF-8 bytes because
// each Chinese character takes three bytes but one QChar. The final section can overshoot, so the
// result is at least bytes long.
QString article(int bytes)
{
    QString html;
    int section = 0;
    while (html.toUtf8().size() < bytes) {
        ++section;
        html += QStringLiteral("<h2>第 %1 节：提醒与送达</h2>"
                               "<p>农历生日每年对应的公历日期都不一样，所以我们会在每年<strong>自动换算</strong>。"
                               "Some English words are mixed in, with a <a href=\"https://example.com\">link</a>。"
                               "提前几天的提醒留给准备，当天的提醒留给问候。</p>"
                               "<ul><li>短信：最稳妥的渠道；</li><li>电话：适合特别重要的日子；</li></ul>"
                               "<ol><li>打开事件</li><li>设置提醒</li></ol>")
                    .arg(section);
    }
    return html;
}

// Times work runs times in nanoseconds, converts to milliseconds, sorts, and returns the element
// at size/2. For the default of 9 runs that is the 5th fastest; for an even count it is the upper
// middle. main always passes at least 1.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Each call allocates and fills a fresh white image, so both renderers pay the same setup cost
// inside their timings.
void paintFirstViewport(const std::function<void(QPainter &)> &draw)
{
    QImage image(kWidth, kViewport, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // atoi returns 0 for text that is not a number, and std::max turns that into 1 run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    std::printf("article  litehtml layout+paint  Qt rich text layout+paint  ratio\n");
    for (int kb : {20, 200}) {
        const QString html = article(kb * 1024);
        // One timed run covers constructing the document, parsing, layout at 400 px, and painting
        // the top 800 px.
        const double lite = medianMs(runs, [&] {
            HtmlDocument doc;
            doc.setHtml(html);
            doc.layout(kWidth);
            paintFirstViewport([&](QPainter &p) { doc.paint(&p, QRect(0, 0, kWidth, kViewport)); });
        });
        const double qt = medianMs(runs, [&] {
            QTextDocument doc;
            doc.setHtml(html);
            doc.setTextWidth(kWidth);
            (void)doc.documentLayout()->documentSize();
            paintFirstViewport([&](QPainter &p) {
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = QRectF(0, 0, kWidth, kViewport);
                doc.documentLayout()->draw(&p, context);
            });
        });
        // A ratio above 1 means HtmlDocument took longer than QTextDocument.
        std::printf("%3d KB   %8.1f ms              %8.1f ms                  %.2fx\n", kb, lite, qt, lite / qt);
    }

    // Scrolling: each strip of the long article painted once, as a scroll from top to bottom does.
    QQuickWindow window;
    HtmlView view(window.contentItem());
    view.setWidth(kWidth);
    view.setVisibleHeight(kViewport);
    view.setHtml(article(200 * 1024));
    while (view.busy()) // laid out on the worker thread
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::vector<double> strips;
    // top steps by one strip height. Only the strip starting exactly at top is painted, so each
    // strip is timed once even when setVisibleTop keeps neighbouring strips alive.
    for (int top = 0; top < view.documentHeight(); top += HtmlView::kStripHeight) {
        view.setVisibleTop(top);
        for (HtmlStrip *strip : view.strips()) {
            if (strip->top() != top)
                continue;
            // The image is sized to the strip and cleared before the timer starts, so only
            // strip->paint is measured.
            QImage image(kWidth, int(strip->height()), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QElapsedTimer timer;
            timer.start();
            strip->paint(&painter);
            strips.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    // After sorting, the median is the element at size/2 and the worst is the last one.
    std::sort(strips.begin(), strips.end());
    std::printf("scroll 200 KB: %zu strips of %d px, paint median %.2f ms, worst %.2f ms\n", strips.size(),
                HtmlView::kStripHeight, strips[strips.size() / 2], strips.back());
    return 0;
}
