#include "text_glyph.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QtMath>

#include <cstring>

namespace TextGlyph {

void installFont()
{
    // "PingFang SC" is not on Linux; without a substitute Chinese text falls back to
    // Japanese glyph shapes.
    QFont::insertSubstitutions(QStringLiteral("PingFang SC"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
    QFont font(QStringLiteral("PingFang SC"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

Picture render(const QString &text, int pixelSize, int scale)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    // A canvas of four ems with the pen one em in and three down leaves room for any glyph.
    const int em = pixelSize * scale;
    QImage canvas(4 * em, 4 * em, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.scale(scale, scale);
        painter.setFont(font);
        painter.drawText(QPointF(pixelSize, 3 * pixelSize), text);
    }
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(row[x]))
                ink |= QRect(x, y, 1, 1);
        }
    }
    Picture picture;
    picture.advance = QFontMetricsF(font).horizontalAdvance(text);
    if (!ink.isEmpty()) {
        picture.pixels = canvas.copy(ink);
        picture.offset = ink.topLeft() - QPoint(em, 3 * em);
    }
    return picture;
}

namespace {

constexpr qint64 kHeader = 5 * sizeof(qint32);

} // namespace

QByteArray write(const Picture &picture)
{
    const QImage &pixels = picture.pixels;
    const qint32 header[] = {picture.offset.x(), picture.offset.y(), pixels.width(), pixels.height(),
                             qint32(qRound(picture.advance * 64))};
    QByteArray bytes(reinterpret_cast<const char *>(header), kHeader);
    for (int y = 0; y < pixels.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), pixels.width() * 4);
    return bytes;
}

Picture read(const uchar *data, qint64 size)
{
    qint32 header[5];
    if (!data || size < kHeader)
        return {};
    std::memcpy(header, data, kHeader);
    const auto [x, y, width, height, advance] = header;
    if (width <= 0 || height <= 0 || size != kHeader + qint64(width) * height * 4)
        return {};
    return {QImage(data + kHeader, width, height, width * 4, QImage::Format_ARGB32_Premultiplied), QPoint(x, y),
            advance / 64.0};
}

} // namespace TextGlyph
