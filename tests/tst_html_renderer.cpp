// The article renderer: the style sheet's sizes and margins measured on laid-out documents,
// the CJK face, links, alt text, selection and copy, and markup that must degrade, not crash.
#include "html_document.h"
#include "html_view.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>

namespace {

// First run whose text equals text exactly, or null; the tests look runs up by a single character.
const HtmlDocument::TextRun *runWith(const HtmlDocument &doc, const QString &text)
{
    for (const auto &run : doc.runs())
        if (run.text == text)
            return &run;
    return nullptr;
}

QRect box(const HtmlDocument &doc, const QString &selector, int index = 0)
{
    const QList<QRect> boxes = doc.boxes(selector);
    // value() gives an empty QRect for a missing index, so a missing box measures as 0 instead of
    // crashing.
    return boxes.value(index);
}

} // namespace

class HtmlRendererTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void styleSheetMeasures_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<int>("expected");

        const QString heading = QStringLiteral("<h1>标题</h1><p>正文</p>");
        // A measure is kind:argument[:argument]: size, weight and x find a run by its text; top,
        // left and height find a box by selector; gap takes two selectors.
        QTest::newRow("h1 size") << heading << "size:标" << 24;
        QTest::newRow("h1 bold") << heading << "weight:标" << 700;
        // The h1's content box starts 16 below the document top: its top margin.
        QTest::newRow("h1 margin top") << heading << "top:h1" << 16;
        // gap:h1:p is the space from the bottom of the h1 to the top of the following p.
        QTest::newRow("h1 margin bottom") << heading << "gap:h1:p" << 12;
        QTest::newRow("h2 size") << "<h2>二级</h2>" << "size:二" << 20;
        QTest::newRow("h2 margin top") << "<h2>二级</h2>" << "top:h2" << 14;
        QTest::newRow("h2 margin bottom") << "<h2>二级</h2><p>x</p>" << "gap:h2:p" << 10;
        QTest::newRow("h3 size") << "<h3>三级</h3>" << "size:三" << 18;
        QTest::newRow("h3 margin top") << "<h3>三级</h3>" << "top:h3" << 12;
        QTest::newRow("h3 margin bottom") << "<h3>三级</h3><p>x</p>" << "gap:h3:p" << 8;
        // 600 is a lower bound: styleSheetMeasures accepts any weight of at least 600 for it.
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
        // Each list level adds 36, so the nested item starts at 2 x 36 = 72.
        QTest::newRow("nested list indent") << "<ul><li>一<ul><li>二</li></ul></li></ul>" << "x:二" << 72;
        QTest::newRow("ul margin bottom") << "<ul><li>项</li></ul><p>后</p>" << "gap:ul:p" << 12;
        QTest::newRow("li margin bottom") << "<ul><li>一</li><li>二</li></ul>" << "gap:li:li" << 6;
        // The item's text starts at the content box's left, the same 36 as the list indent.
        QTest::newRow("li text right of its marker") << "<ul><li>项</li></ul>" << "x:项" << 36;
    }

    void styleSheetMeasures()
    {
        QFETCH(QString, html);
        QFETCH(QString, measure);
        QFETCH(int, expected);

        HtmlDocument doc;
        doc.setHtml(html);
        doc.layout(360);
        // For example, "gap:h1:p" splits into gap, h1 and p.
        const QStringList m = measure.split(QLatin1Char(':'));
        // -1 survives an unknown kind, so a misspelt measure fails the comparison; every expected
        // value is positive.
        int actual = -1;
        if (m[0] == QLatin1String("size") || m[0] == QLatin1String("weight") || m[0] == QLatin1String("x")) {
            const auto *run = runWith(doc, m[1]);
            QVERIFY2(run, qPrintable(m[1]));
            const QFont &font = doc.font(run->font);
            actual = m[0] == QLatin1String("size") ? font.pixelSize()
                   : m[0] == QLatin1String("x")    ? run->box.x()
                                                   : font.weight();
            // Any weight row expecting 600 takes this branch and returns before the exact
            // comparison.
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
            // With the same selector twice, the second box is the next match, so gap:p:p compares
            // the first p with the second; otherwise both use index 0.
            const QRect second = box(doc, m[2], m[1] == m[2] ? 1 : 0);
            // Computed as top + height because QRect::bottom() is one pixel less; an h1 at 16 with
            // height 30 and a p at 58 gives 58 - 46 = 12.
            actual = second.top() - (first.top() + first.height());
        }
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
        // The link colour and the body text colour are checked exactly, together with the link's
        // underline.
        QCOMPARE(link->color, QColor(0x25, 0x75, 0xFC));
        QVERIFY(doc.font(link->font).underline());
        QCOMPARE(plain->color, QColor(0x33, 0x33, 0x33));
        QVERIFY(!doc.font(plain->font).underline());
    }

    void chineseComesFromTheSimplifiedCjkFace()
    {
        HtmlDocument doc;
        // QFontInfo reports the family actually matched, not the one requested, so each run,
        // heading and body alike, must really come from this face.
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
        // The same document is laid out again at three widths, so layout can be called repeatedly
        // on it.
        for (int width : {120, 200, 400}) {
            doc.layout(width);
            for (const auto &run : doc.runs()) {
                // right() is the last pixel column inside the run, so anything below width fits.
                QVERIFY2(run.box.right() < width, qPrintable(run.text));
                QVERIFY2(!run.text.startsWith(QStringLiteral("，")) && !run.text.startsWith(QStringLiteral("。")),
                         qPrintable(run.text));
            }
            // Wrapping inserts nothing but line breaks: with them removed the text equals the
            // original, so no character is lost or doubled.
            QCOMPARE(doc.plainText().remove(QLatin1Char('\n')), text);
        }
        // A narrower card makes a taller article.
        QVERIFY(doc.layout(120) > doc.layout(400));
    }

    void imagesShowTheirAltText()
    {
        HtmlDocument doc;
        // One image carries alt text inside a paragraph, the other has none.
        doc.setHtml(QStringLiteral("<p>前<img src=\"https://example.com/a.png\" alt=\"示例图片\">后</p>"
                                   "<p><img src=\"b.png\"></p>"));
        doc.layout(360);
        QVERIFY(doc.plainText().contains(QStringLiteral("示例图片")));
        // The text before the image still comes first in reading order.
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
        // One pixel inside the left edge of the first character, and at the right edge of the
        // last, both vertically centred, so the selection covers that first through that last
        // character.
        const HtmlDocument::Caret from = doc.caretAt(QPointF(open->box.left() + 1, open->box.center().y()));
        const HtmlDocument::Caret to = doc.caretAt(QPointF(done->box.right(), done->box.center().y()));
        QCOMPARE(doc.text(from, to), QStringLiteral("打开\n保存 file\n完"));
        // Caret order doesn't matter: a backwards selection yields the same text.
        QCOMPARE(doc.text(to, from), doc.text(from, to));
    }

    void viewCopiesTheSelectionAndFollowsItsWidth()
    {
        QQuickWindow window;
        window.resize(400, 300);
        HtmlView view(window.contentItem());
        view.setWidth(360);
        view.setHtml(QStringLiteral("<h1>标题</h1><p>第一段文字，可以复制。</p>"));
        const qreal tall = view.implicitHeight();
        QVERIFY(tall > 0);
        // copy() reports whether something was copied, so it is false before any selection.
        QVERIFY(!view.copy()); // nothing selected yet
        view.selectAll();
        QVERIFY(view.copy());
        // Heading and paragraph are joined by a newline in the clipboard, just as in plainText.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("标题\n第一段文字，可以复制。"));
        view.setWidth(100);
        // A narrower width wraps more lines, so the implicit height grows.
        QVERIFY(view.implicitHeight() > tall);
        // Every strip follows the view's new width.
        for (HtmlStrip *strip : view.strips())
            QCOMPARE(strip->width(), 100.0);
    }

    void onlyStripsNearTheVisiblePartExist()
    {
        QQuickWindow window;
        HtmlView view(window.contentItem());
        QString html;
        // 400 paragraphs make a document many strips tall.
        for (int i = 0; i < 400; ++i)
            html += QStringLiteral("<p>第 %1 段</p>").arg(i);
        view.setWidth(360);
        view.setVisibleHeight(600);
        view.setHtml(html);
        const int total = view.documentHeight();
        // The document is more than 20 strips tall, so at most 4 strips at the top means most are
        // never created.
        QVERIFY(total > 20 * HtmlView::kStripHeight);
        QVERIFY(view.strips().size() <= 4);
        // Jumping to the middle replaces strips instead of adding to them: at most 5 exist there.
        view.setVisibleTop(total / 2);
        QVERIFY(view.strips().size() <= 5);
        // Each remaining strip lies within three strip heights of the visible top.
        for (HtmlStrip *strip : view.strips())
            QVERIFY(qAbs(strip->top() - total / 2) <= 3 * HtmlView::kStripHeight);
        // A strip paints its slice of the document: text pixels, not an empty image.
        HtmlStrip *strip = view.strips().first();
        // Sized to the strip and filled white, so any non-white pixel shows that the strip painted
        // something.
        QImage image(int(strip->width()), int(strip->height()), QImage::Format_ARGB32);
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

        // Columns: raw bytes, whether the document must report itself degraded, and a text that
        // must show; an empty one checks only that layout and painting succeed.
        QTest::newRow("empty") << QByteArray() << false << QString();
        QTest::newRow("unclosed tags") << QByteArray("<p>一<strong>二<ul><li>三") << false << "三";
        QTest::newRow("stray end tags") << QByteArray("</div></p>文字</li>") << false << "文字";
        QTest::newRow("unknown tags") << QByteArray("<foo>未知<bar x=1>标签</bar></foo>") << false << "标签";
        // No text is required for this row, only that it lays out and paints.
        QTest::newRow("broken attribute") << QByteArray("<a href=\"x>链接</a> 后") << false << QString();
        QTest::newRow("script and style") << QByteArray("<script>x()</script><style>p{color:red}</style><p>正文</p>")
                                          << false << "正文";
        QTest::newRow("table with huge spans") << QByteArray("<table><tr><td rowspan=99999 colspan=99999>格</td></tr></table>")
                                               << false << "格";
        // The bytes go through QString::fromUtf8 first, and the trailing "ok" must still show.
        QTest::newRow("invalid utf-8") << QByteArray("<p>\xff\xfe\xc3 ok</p>") << false << "ok";
        // Nesting this deep is expected to mark the document degraded while the innermost text
        // still shows.
        QTest::newRow("deep divs") << QByteArray("<div>").repeated(20000) + "深处" << true << "深处";
        QTest::newRow("deep unclosed bold") << QByteArray("<b>").repeated(50000) + "粗" << true << "粗";
        // Ten levels under kMaxDepth must render with no degradation flag.
        QTest::newRow("nesting under the limit")
            << QByteArray("<div>").repeated(HtmlDocument::kMaxDepth - 10) + "浅" << false << "浅";
        QByteArray big;
        // Repeats the block until the markup reaches 1 MiB (1 048 576 bytes).
        while (big.size() < 1024 * 1024)
            big += "<h2>小节</h2><p>这是一篇很长的文章，<strong>重点</strong>和<a href=\"#\">链接</a>都有。</p>"
                   "<ul><li>一</li><li>二</li></ul>";
        QTest::newRow("1 MB article") << big << false << "小节";
    }

    void badMarkupRendersOrDegrades()
    {
        QFETCH(QByteArray, html);
        QFETCH(bool, degraded);
        QFETCH(QString, shows);

        HtmlDocument doc;
        doc.setHtml(QString::fromUtf8(html));
        // layout returns the laid-out height; 0 is allowed, as for the empty document.
        const int height = doc.layout(360);
        QCOMPARE(doc.degraded(), degraded);
        QVERIFY(height >= 0);
        // Only rows naming a text require a non-zero height.
        if (!shows.isEmpty()) {
            QVERIFY(height > 0);
            // Searches the first 100 000 characters of the plain text and prints its first 200 on
            // failure.
            QVERIFY2(doc.plainText().left(100000).contains(shows), qPrintable(doc.plainText().left(200)));
        }
        QImage image(360, 400, QImage::Format_ARGB32);
        QPainter painter(&image);
        // Paints the whole document range into a 360 x 400 image; the row passes once painting
        // returns.
        doc.paint(&painter, QRect(0, 0, 360, 400), doc.start(), doc.end());
    }
};

QTEST_MAIN(HtmlRendererTest)
#include "tst_html_renderer.moc"
