// The article renderer: any bytes as HTML, laid out at a width the input picks, painted, selected
// and copied. No crash, no sanitizer report, no endless layout.
#include "html_document.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int width = size > 0 ? 20 + data[0] % 600 : 360;
    HtmlDocument doc;
    doc.setHtml(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    const int height = doc.layout(width);
    QImage image(width, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRect strip(0, height / 2, width, 256);
    painter.translate(0, -strip.top());
    doc.paint(&painter, strip, doc.start(), doc.end());
    painter.end();
    const HtmlDocument::Caret a = doc.caretAt(QPointF(width / 3.0, height / 3.0));
    const HtmlDocument::Caret b = doc.caretAt(QPointF(width, height));
    (void)doc.text(a, b);
    (void)doc.wordAt(a);
    (void)doc.layout(width / 2 + 1); // a narrower card lays the same document out again
    return 0;
}
