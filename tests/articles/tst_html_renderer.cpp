// The article renderer: the style sheet's sizes and margins measured on laid-out documents,
// the CJK face, links, alt text, selection and copy, markup that must degrade, not crash, and
// hostile articles that must neither exhaust memory nor hold up the UI thread.
#include "html_document.h"
#include "html_view.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

namespace {

// Returns the first run whose text matches exactly, as a pointer into doc.runs(), or null if none
// does. Callers search for single characters such as 标, so they expect runs split that finely.
const HtmlDocument::TextRun *runWith(const HtmlDocument &doc, const QString &text)
{
    for (const auto &run : doc.runs())
        if (run.text == text)
            return &run;
    return nullptr;
}

// QList::value returns an empty QRect for an index out of range, so a missing selector yields
// zeros rather than a crash.
QRect box(const HtmlDocument &doc, const QString &selector, int index = 0)
{
    const QList<QRect> boxes = doc.boxes(selector);
    return boxes.value(index);
}

// The second field of statm counts resident pages, multiplied here by 4096 bytes a page. If the
// file cannot be opened it returns 0, and both before and peak then stay 0.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// Appends whole units until the size reaches bytes, so the result can overshoot by less than one
// unit; the reserve covers that. A 3-byte unit with bytes = 10 gives 12 bytes.
QByteArray repeatedTo(const QByteArray &unit, int bytes)
{
    QByteArray out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes)
        out += unit;
    return out;
}

// The banner a truncated view's text must start with.
const QString kTruncated = QStringLiteral("内容过长，已截断显示");

} // namespace

class HtmlRendererTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each measure has the form kind:target or kind:first:second. size, weight and x look up a run
    // by its text. top, left and height use the first box of a selector. gap takes the distance
    // from the bottom of one box to the top of the next.
    void styleSheetMeasures_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<int>("expected");

        const QString heading = QStringLiteral("<h1>标题</h1><p>正文</p>");
        QTest::newRow("h1 size") << heading << "size:标" << 24;
        QTest::newRow("h1 bold") << heading << "weight:标" << 700;
        QTest::newRow("h1 margin top") << heading << "top:h1" << 16;
        QTest::newRow("h1 margin bottom") << heading << "gap:h1:p" << 12;
        QTest::newRow("h2 size") << "<h2>二级</h2>" << "size:二" << 20;
        QTest::newRow("h2 margin top") << "<h2>二级</h2>" << "top:h2" << 14;
        QTest::newRow("h2 margin bottom") << "<h2>二级</h2><p>x</p>" << "gap:h2:p" << 10;
        QTest::newRow("h3 size") << "<h3>三级</h3>" << "size:三" << 18;
        QTest::newRow("h3 margin top") << "<h3>三级</h3>" << "top:h3" << 12;
        QTest::newRow("h3 margin bottom") << "<h3>三级</h3><p>x</p>" << "gap:h3:p" << 8;
        QTest::newRow("h3 semi-bold or more") << "<h3>三级</h3>" << "weight:三" << 600;
        QTest::newRow("body size") << "<p>正文</p>" << "size:正" << 16;
        QTest::newRow("body weight") << "<p>正文</p>" << "weight:正" << 400;
        // 1.8 x 16 = 28.8: litehtml lays lines out in whole pixels.
        QTest::newRow("body line height") << "<p>一</p>" << "height:p" << 28;
        QTest::newRow("p margin bottom") << "<p>一</p><p>二</p>" << "gap:p:p" << 12;
        QTest::newRow("strong bold") << "<p><strong>粗</strong>细</p>" << "weight:粗" << 700;
        // Boxes are content boxes: the list's margin of 16 plus the renderer's marker room of 20.
        QTest::newRow("ul indent") << "<ul><li>项</li></ul>" << "left:ul" << 36;
        QTest::newRow("ol indent") << "<ol><li>项</li></ol>" << "left:ol" << 36;
        // The indent doubles at each nesting level: 36 for one level, 72 for the inner list.
        QTest::newRow("nested list indent") << "<ul><li>一<ul><li>二</li></ul></li></ul>" << "x:二" << 72;
        QTest::newRow("ul margin bottom") << "<ul><li>项</li></ul><p>后</p>" << "gap:ul:p" << 12;
        // Both names are li, so the gap is measured from the first li to the second.
        QTest::newRow("li margin bottom") << "<ul><li>一</li><li>二</li></ul>" << "gap:li:li" << 6;
        QTest::newRow("li text right of its marker") << "<ul><li>项</li></ul>" << "x:项" << 36;
    }

    void styleSheetMeasures()
    {
        QFETCH(QString, html);
        QFETCH(QString, measure);
        QFETCH(int, expected);

        HtmlDocument doc;
        doc.setHtml(html);
        // Every row is laid out 360 px wide.
        doc.layout(360);
        const QStringList m = measure.split(QLatin1Char(':'));
        int actual = -1;
        if (m[0] == QLatin1String("size") || m[0] == QLatin1String("weight") || m[0] == QLatin1String("x")) {
            const auto *run = runWith(doc, m[1]);
            QVERIFY2(run, qPrintable(m[1]));
            const QFont &font = doc.font(run->font);
            actual = m[0] == QLatin1String("size") ? font.pixelSize()
                   : m[0] == QLatin1String("x")    ? run->box.x()
                                                   : font.weight();
            // The 600 row sets only a lower bound, so semi-bold and anything heavier both pass.
            if (m[0] == QLatin1String("weight") && expected == 600) {
                QVERIFY2(actual >= 600, qPrintable(QString::number(actual)));
                return;
            }
        } else if (m[0] == QLatin1String("top")) {
            actual = box(doc, m[1]).top();
        } else if (m[0] == QLatin1String("left")) {
            actual = box(doc, m[1]).left();
        } else if (m[0] == QLatin1String("height")) {
            actual = box(doc, m[1]).height();
        } else if (m[0] == QLatin1String("gap")) {
            const QRect first = box(doc, m[1]);
            // When both names match, the second box is the next one of that selector: gap:p:p
            // measures from p[0] to p[1].
            const QRect second = box(doc, m[2], m[1] == m[2] ? 1 : 0);
            // Example: a first box at top 0 with height 28, and a second at top 40, give 40 − 28 =
            // 12.
            actual = second.top() - (first.top() + first.height());
        }
        // An unrecognised kind leaves actual at -1, so the row fails.
        QCOMPARE(actual, expected);
    }

    void linksAreBlueAndUnderlined()
    {
        HtmlDocument doc;
        doc.setHtml(QStringLiteral("<p>看<a href=\"https://example.com\">链接</a>和正文</p>"));
        doc.layout(360);
        const auto *link = runWith(doc, QStringLiteral("链"));
        const auto *plain = runWith(doc, QStringLiteral("看"));
        QVERIFY(link && plain);
        // The link run has the link colour and an underline; the plain run keeps the body colour
        // with no underline.
        QCOMPARE(link->color, QColor(0x25, 0x75, 0xFC));
        QVERIFY(doc.font(link->font).underline());
        QCOMPARE(plain->color, QColor(0x33, 0x33, 0x33));
        QVERIFY(!doc.font(plain->font).underline());
    }

    void chineseComesFromTheSimplifiedCjkFace()
    {
        HtmlDocument doc;
        doc.setHtml(QStringLiteral("<h1>骨直令</h1><p>骨直令</p>"));
        doc.layout(360);
        QVERIFY(!doc.runs().empty());
        for (const auto &run : doc.runs())
            QCOMPARE(QFontInfo(doc.font(run.font)).family(), QStringLiteral("Noto Sans CJK SC"));
    }

    void chineseWrapsAtTheWidthWithoutStartingALineWithPunctuation()
    {
        HtmlDocument doc;
        const QString text = QStringLiteral("农历生日每年对应的公历日期都不一样，所以我们会在每年自动计算。");
        doc.setHtml(QStringLiteral("<p>%1</p>").arg(text));
        // The same document is laid out again at each width.
        for (int width : {120, 200, 400}) {
            doc.layout(width);
            for (const auto &run : doc.runs()) {
                // Every run must end left of the width, and no run may begin with a comma or a
                // full stop.
                QVERIFY2(run.box.right() < width, qPrintable(run.text));
                QVERIFY2(!run.text.startsWith(QStringLiteral("，")) && !run.text.startsWith(QStringLiteral("。")),
                         qPrintable(run.text));
            }
            // Removing the line breaks gives back the source text, so wrapping only adds newlines
            // and drops no character.
            QCOMPARE(doc.plainText().remove(QLatin1Char('\n')), text);
        }
        // A narrower card makes a taller article.
        QVERIFY(doc.layout(120) > doc.layout(400));
    }

    void imagesShowTheirAltText()
    {
        HtmlDocument doc;
        doc.setHtml(QStringLiteral("<p>前<img src=\"https://example.com/a.png\" alt=\"示例图片\">后</p>"
                                   "<p><img src=\"b.png\"></p>"));
        doc.layout(360);
        // The alt text appears in the plain text in place of the image.
        QVERIFY(doc.plainText().contains(QStringLiteral("示例图片")));
        QVERIFY(doc.plainText().startsWith(QStringLiteral("前")));
    }

    void selectionCopiesTheTextInReadingOrder()
    {
        HtmlDocument doc;
        doc.setHtml(QStringLiteral("<h2>步骤</h2><ol><li>打开</li><li>保存 file</li></ol><p>完成</p>"));
        doc.layout(360);
        // List numbers are drawn, not copied, as in a browser.
        QCOMPARE(doc.plainText(), QStringLiteral("步骤\n打开\n保存 file\n完成"));
        const auto *open = runWith(doc, QStringLiteral("打"));
        const auto *done = runWith(doc, QStringLiteral("完"));
        QVERIFY(open && done);
        // One pixel inside the left edge of 打 puts the caret before it. The right edge of 完 puts
        // it after, so the range covers everything from 打 through 完.
        const HtmlDocument::Caret from = doc.caretAt(QPointF(open->box.left() + 1, open->box.center().y()));
        const HtmlDocument::Caret to = doc.caretAt(QPointF(done->box.right(), done->box.center().y()));
        QCOMPARE(doc.text(from, to), QStringLiteral("打开\n保存 file\n完"));
        // The order of the two end points does not matter.
        QCOMPARE(doc.text(to, from), doc.text(from, to));
    }

    void viewCopiesTheSelectionAndFollowsItsWidth()
    {
        QQuickWindow window;
        window.resize(400, 300);
        HtmlView view(window.contentItem());
        view.setWidth(360);
        view.setHtml(QStringLiteral("<h1>标题</h1><p>第一段文字，可以复制。</p>"));
        // Layout finishes asynchronously, and busy() turns false once it is done.
        QTRY_VERIFY(!view.busy());
        const qreal tall = view.implicitHeight();
        QVERIFY(tall > 0);
        QVERIFY(!view.copy()); // nothing selected yet
        view.selectAll();
        QVERIFY(view.copy());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("标题\n第一段文字，可以复制。"));
        view.setWidth(100);
        // A narrower width rewraps the text into a taller document.
        QTRY_VERIFY(view.implicitHeight() > tall);
        // Every strip follows the new width.
        for (HtmlStrip *strip : view.strips())
            QCOMPARE(strip->width(), 100.0);
    }

    void onlyStripsNearTheVisiblePartExist()
    {
        QQuickWindow window;
        HtmlView view(window.contentItem());
        QString html;
        for (int i = 0; i < 400; ++i)
            html += QStringLiteral("<p>第 %1 段</p>").arg(i);
        view.setWidth(360);
        view.setVisibleHeight(600);
        view.setHtml(html);
        QTRY_VERIFY(!view.busy());
        const int total = view.documentHeight();
        // The document is more than 20 strips tall, so only a few strips can lie near the visible
        // part.
        QVERIFY(total > 20 * HtmlView::kStripHeight);
        QVERIFY(view.strips().size() <= 4);
        view.setVisibleTop(total / 2);
        // After scrolling to the middle, at most 5 strips may exist, each within 3 strip heights
        // of that point.
        QVERIFY(view.strips().size() <= 5);
        for (HtmlStrip *strip : view.strips())
            QVERIFY(qAbs(strip->top() - total / 2) <= 3 * HtmlView::kStripHeight);
        // A strip paints its slice of the document: text pixels, not an empty image.
        HtmlStrip *strip = view.strips().first();
        QImage image(int(strip->width()), int(strip->height()), QImage::Format_ARGB32);
        // The image starts white, so any pixel that is not white was painted by the strip.
        image.fill(Qt::white);
        QPainter painter(&image);
        strip->paint(&painter);
        painter.end();
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = image.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY(inked);
    }

    void badMarkupRendersOrDegrades_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("degraded");
        QTest::addColumn<QString>("shows");

        // Each row gives the markup, whether the document must report degraded, and a text that
        // must appear; an empty text skips the text checks.
        QTest::newRow("empty") << QByteArray() << false << QString();
        QTest::newRow("unclosed tags") << QByteArray("<p>一<strong>二<ul><li>三") << false << "三";
        QTest::newRow("stray end tags") << QByteArray("</div></p>文字</li>") << false << "文字";
        QTest::newRow("unknown tags") << QByteArray("<foo>未知<bar x=1>标签</bar></foo>") << false << "标签";
        QTest::newRow("broken attribute") << QByteArray("<a href=\"x>链接</a> 后") << false << QString();
        QTest::newRow("script and style") << QByteArray("<script>x()</script><style>p{color:red}</style><p>正文</p>")
                                          << false << "正文";
        QTest::newRow("table with huge spans") << QByteArray("<table><tr><td rowspan=99999 colspan=99999>格</td></tr></table>")
                                               << false << "格";
        // Bytes that are not valid UTF-8 are decoded, and the valid text after them still shows.
        QTest::newRow("invalid utf-8") << QByteArray("<p>\xff\xfe\xc3 ok</p>") << false << "ok";
        // Nesting past the depth limit degrades the document but keeps the deepest text.
        QTest::newRow("deep divs") << QByteArray("<div>").repeated(20000) + "深处" << true << "深处";
        QTest::newRow("deep unclosed bold") << QByteArray("<b>").repeated(50000) + "粗" << true << "粗";
        // Ten levels under kMaxDepth lays out normally, with no degradation.
        QTest::newRow("nesting under the limit")
            << QByteArray("<div>").repeated(HtmlDocument::kMaxDepth - 10) + "浅" << false << "浅";
        QByteArray big;
        while (big.size() < 1024 * 1024)
            big += "<h2>小节</h2><p>这是一篇很长的文章，<strong>重点</strong>和<a href=\"#\">链接</a>都有。</p>"
                   "<ul><li>一</li><li>二</li></ul>";
        // The first 150 KB stays within the text budget, while the whole 1 MB exceeds it.
        QTest::newRow("150 KB article") << big.left(150 * 1024) << false << "小节";
        // Over the text budget: its text, from the start.
        QTest::newRow("1 MB article") << big << true << "小节";
    }

    void badMarkupRendersOrDegrades()
    {
        QFETCH(QByteArray, html);
        QFETCH(bool, degraded);
        QFETCH(QString, shows);

        HtmlDocument doc;
        doc.setHtml(QString::fromUtf8(html));
        const int height = doc.layout(360);
        QCOMPARE(doc.degraded(), degraded);
        // The height is never negative, even for empty input.
        QVERIFY(height >= 0);
        if (!shows.isEmpty()) {
            QVERIFY(height > 0);
            // Searches only the first 100,000 characters; a failure prints the first 200.
            QVERIFY2(doc.plainText().left(100000).contains(shows), qPrintable(doc.plainText().left(200)));
        }
        QImage image(360, 400, QImage::Format_ARGB32);
        QPainter painter(&image);
        // Paints the whole document for every row, degraded ones included. Passing means painting
        // did not crash.
        doc.paint(&painter, QRect(0, 0, 360, 400), doc.start(), doc.end());
    }

    // Each article through the view as the client shows it: laid out off the UI thread, which
    // keeps ticking; memory and the longest tick are only generous safety bounds, not figures.
    void hostileArticlesStayWithinBudget_data()
    {
        // truncated means the view must report degraded and its text must begin with the banner.
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<QString>("shows");

        const QByteArray paragraph = "<p>农历生日每年对应的公历日期都不一样，所以我们会在每年自动计算。</p>";
        // About 20,000 bytes of ordinary markup stays untruncated.
        QTest::newRow("ordinary article") << repeatedTo("<h2>小节</h2>" + paragraph + "<ul><li>一</li></ul>", 20000)
                                          << false << "小节";
        QTest::newRow("colspan 100000000") << QByteArray("<table><tr><td colspan=\"100000000\">格</td></tr></table>")
                                           << false << "格";
        QTest::newRow("colspan 2147483647") << QByteArray("<table><tr><td colspan=\"2147483647\">格</td></tr></table>")
                                            << false << "格";
        QTest::newRow("rowspan and col span huge")
            << QByteArray("<table><colgroup span=99999999></colgroup><tr><td rowspan=\"99999999\">格</td>"
                          "<td colspan=1000>二</td></tr><tr><td colspan=1000>三</td></tr></table>")
            << false << "格";
        QTest::newRow("many rows of wide cells")
            << "<table>" + QByteArray("<tr><td colspan=1000>宽</td></tr>").repeated(500) + "</table>" << true << "宽";
        QTest::newRow("stray end tags between divs") << QByteArray("<div></i>").repeated(20000) + "深处" << true << "深处";
        QTest::newRow("self-closed divs") << QByteArray("<div/>").repeated(20000) + "深处" << true << "深处";
        QTest::newRow("short comment opener") << "<!-->" + QByteArray("<div>").repeated(20000) + "深处" << true
                                              << "深处";
        // 800,000 × 5 bytes = 4,000,000 bytes with no text, so no text is checked.
        QTest::newRow("4 MB of divs") << QByteArray("<div>").repeated(800000) << true << QString();
        QTest::newRow("3.3 MB of paragraphs") << repeatedTo(paragraph, 3300000) << true << "农历生日";
        QTest::newRow("100,000 table cells")
            << "<table>" + repeatedTo("<tr>" + QByteArray("<td>格</td>").repeated(10) + "</tr>", 1100000) + "</table>"
            << true << "格";
        QTest::newRow("zero-width and combining flood")
            << "<p>" + repeatedTo("a\xcc\x81\xe2\x80\x8b\xcc\x88\xe2\x80\x8d", 3000000) + "</p>" << true << "a";
        QByteArray formatting;
        for (int i = 0; i < 1000; ++i)
            formatting += "<b id=" + QByteArray::number(i) + ">";
        // 1,000 open b elements with ids, followed by paragraphs that are never closed.
        QTest::newRow("formatting elements reopened per paragraph") << formatting + repeatedTo("<p>x", 3000000) << true
                                                                    << QString();
        QTest::newRow("backtracking style sheet")
            << "<style>.x div div div div div div div div div div div p{color:red}</style>"
                   + QByteArray("<div>").repeated(250) + "<p>底</p>"
            << false << "底";
    }

    void hostileArticlesStayWithinBudget()
    {
        QFETCH(QByteArray, html);
        QFETCH(bool, truncated);
        QFETCH(QString, shows);

        QQuickWindow window;
        HtmlView view(window.contentItem());
        view.setWidth(360);
        view.setVisibleHeight(800);
        const qint64 before = residentBytes();
        qint64 peak = before;
        QElapsedTimer sinceTick;
        qint64 longestTick = 0;
        QTimer ticker;
        // Each 10 ms tick records the gap since the previous tick and samples resident memory. A
        // blocked UI thread shows up as one long gap.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestTick = std::max(longestTick, sinceTick.restart());
            peak = std::max(peak, residentBytes());
        });
        ticker.start(10);
        sinceTick.start();
        view.setHtml(QString::fromUtf8(html));
        // Allows up to 60 s. The polling spins the event loop, so the ticker keeps firing while
        // layout runs.
        QTRY_VERIFY_WITH_TIMEOUT(!view.busy(), 60000);
        // The time since the last tick counts too, so a stall at the end is not missed.
        longestTick = std::max(longestTick, sinceTick.elapsed());
        peak = std::max(peak, residentBytes());

        QCOMPARE(view.document().degraded(), truncated);
        QCOMPARE(view.plainText().startsWith(kTruncated), truncated);
        if (!shows.isEmpty())
            QVERIFY2(view.plainText().contains(shows), qPrintable(view.plainText().left(200)));
        // Resident memory may grow by less than 300 MiB over its size at the start; a failure
        // reports the growth in MiB.
        QVERIFY2(peak - before < 300 * 1024 * 1024, qPrintable(QString::number((peak - before) >> 20)));
        // No gap between ticks may reach one second.
        QVERIFY2(longestTick < 1000, qPrintable(QString::number(longestTick)));
    }

    // A newer article, and leaving the screen, stop the work of the one before.
    void newerArticleOrLeavingCancelsTheLayout()
    {
        QQuickWindow window;
        // Allocated on the heap so it can be deleted while its layout is still running.
        auto *view = new HtmlView(window.contentItem());
        view->setWidth(360);
        const QByteArray big = repeatedTo("<p>农历生日每年对应的公历日期都不一样。</p>", 150000);
        view->setHtml(QString::fromUtf8(big));
        // Right after setHtml the large text is still being laid out, so the next setHtml arrives
        // mid-layout.
        QVERIFY(view->busy());
        view->setHtml(QStringLiteral("<p>新的一篇</p>"));
        QTRY_VERIFY(!view->busy());
        // Only the newer article's text remains.
        QCOMPARE(view->plainText(), QStringLiteral("新的一篇"));
        view->setHtml(QString::fromUtf8(big));
        delete view; // the screen closes while the layout runs
        // A new view on the same window must then finish its own layout normally.
        auto *next = new HtmlView(window.contentItem());
        next->setWidth(360);
        next->setHtml(QStringLiteral("<p>下一篇</p>"));
        QTRY_VERIFY(!next->busy());
        QCOMPARE(next->plainText(), QStringLiteral("下一篇"));
        delete next;
    }
};

// Builds the application object that the windows and the clipboard need, then runs every private
// slot.
QTEST_MAIN(HtmlRendererTest)
#include "tst_html_renderer.moc"
