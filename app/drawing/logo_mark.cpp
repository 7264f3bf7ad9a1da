/*
 * Shows the logo as a square texture centred in the item. updatePaintNode works out the side in
 * device pixels. image picks the smallest shipped size at least that large and rescales it when
 * the two differ. The node is remade only when that side changes, and m_pixels records the side
 * its texture was made for.
 */
#include "logo_mark.h"

#include "picture_node.h"

#include <QQuickWindow>
#include <QResource>
#include <QSGImageNode>
#include <QtMath>

namespace {

// Sides of the raw RGBA files under :/Mirelune/assets (see assets/make_logo.sh), smallest first.
constexpr int kShipped[] = {48, 96, 100, 200};

// Returns null when the resource is missing, compressed, or not side × side × 4 bytes.
QImage shipped(int side)
{
    // Stored uncompressed, so the pixels are the resource's own bytes.
    const QResource file(QStringLiteral(":/Mirelune/assets/logo-%1.rgba").arg(side));
    if (!file.isValid() || file.compressionAlgorithm() != QResource::NoCompression || file.size() != qint64(side) * side * 4)
        return {};
    return QImage(file.data(), side, side, side * 4, QImage::Format_RGBA8888);
}

} // namespace

LogoMark::LogoMark(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

QImage LogoMark::image(int n)
{
    if (n <= 0)
        return {};
    // The search starts from the largest size, so a side above every shipped one is scaled up from
    // 200. A side of 150 takes 200 and scales it down.
    int side = kShipped[std::size(kShipped) - 1];
    for (const int s : kShipped) {
        if (s >= n) {
            side = s;
            break;
        }
    }
    const QImage source = shipped(side);
    // A null source is passed on as is, so PictureNode drops the node.
    if (source.isNull() || side == n)
        return source;
    return source.scaled(n, n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void LogoMark::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The texture's side follows the item's size, so only a size change needs a new frame.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *LogoMark::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int pixels = qCeil(qMin(width(), height()) * ratio);
    // With no window or no area, the node goes and m_pixels is reset, so the next real size builds
    // a new one.
    if (pixels <= 0 || !window()) {
        delete node;
        m_pixels = 0;
        return nullptr;
    }
    if (!node || pixels != m_pixels) {
        node = PictureNode::show(window(), node, image(pixels));
        // A failed show leaves m_pixels at 0, so the next frame tries again.
        m_pixels = node ? pixels : 0;
        if (!node)
            return nullptr;
    }
    const qreal side = qMin(width(), height());
    node->setRect(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    return node;
}
