#include "icon.h"

#include "icon_glyph.h"
#include "theme.h"

#include <QQuickWindow>
#include <QResource>
#include <QtMath>

namespace {

QString maskPath(const QString &name, int pixels)
{
    return QStringLiteral(":/Mirelune/assets/icons/%1-%2.a8").arg(name).arg(pixels);
}

} // namespace

Icon::Icon(QQuickItem *parent)
    : PictureItem(parent)
{
    // The theme's text colour, read once from its constants rather than written out again.
    static const QColor text = Theme().property("text").value<QColor>();
    m_color = text;
    setImplicitSize(m_size, m_size);
}

void Icon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    redraw();
    Q_EMIT nameChanged();
}

void Icon::setSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    setImplicitSize(size, size);
    redraw();
    Q_EMIT sizeChanged();
}

void Icon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    redraw();
    Q_EMIT colorChanged();
}

QImage Icon::mask(const QString &name, int pixels)
{
    if (pixels <= 0 || name.isEmpty())
        return {};
    const QResource file(maskPath(name, pixels));
    if (file.isValid() && file.size() == qint64(pixels) * pixels) {
        // Stored uncompressed: the pixels are the resource's own bytes.
        return QImage(file.data(), pixels, pixels, pixels, QImage::Format_Alpha8);
    }
    return IconGlyph::render(name, pixels);
}

void Icon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    PictureItem::geometryChange(newGeometry, oldGeometry);
    // The glyph keeps its size; only where it is centred moves.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void Icon::updatePolish()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int pixels = qCeil(m_size * ratio);
    const QImage coverage = mask(m_name, pixels);
    QImage picture;
    if (!coverage.isNull()) {
        // The icon's colour over its coverage, as text of that colour is drawn.
        picture = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        const QRgb colour = m_color.rgba();
        for (int y = 0; y < pixels; ++y) {
            const uchar *in = coverage.constScanLine(y);
            auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < pixels; ++x)
                out[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), in[x] * qAlpha(colour) / 255));
        }
    }
    m_pixels = pixels;
    show(picture);
}

QRectF Icon::pictureRect() const
{
    // Centred on whole device pixels, where a Text puts its glyphs: the picture is not resampled.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal side = m_pixels / ratio;
    return QRectF(qRound((width() - side) / 2 * ratio) / ratio, qRound((height() - side) / 2 * ratio) / ratio, side, side);
}
