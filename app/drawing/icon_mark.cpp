/*
 * Draws a named icon as a texture in three steps. The setters and any window, pixel-ratio or size
 * change ask for a polish; updatePolish looks up the mask at the item's side in device pixels and
 * tints it into m_picture; updatePaintNode passes that picture to PictureNode once and centres the
 * node on the item's largest square. m_fresh carries the picture from the GUI thread's polish to
 * the render thread's node update. IconFont passes the family from IconGlyph on to QML.
 */
#include "icon_mark.h"

#include "icon_glyph.h"
#include "picture_node.h"

#include <QQuickWindow>
#include <QResource>
#include <QSGImageNode>
#include <QtMath>

namespace {

// The mask's resource name is made from the ligature name and the side in device pixels, so name
// at 48 pixels is looked up as name-48.a8.
QString maskPath(const QString &name, int pixels)
{
    return QStringLiteral(":/Mirelune/assets/icons/%1-%2.a8").arg(name).arg(pixels);
}

} // namespace

IconMark::IconMark(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without ItemHasContents the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
}

void IconMark::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    redraw();
    Q_EMIT nameChanged();
}

void IconMark::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    redraw();
    Q_EMIT colorChanged();
}

QImage IconMark::mask(const QString &name, int pixels)
{
    if (pixels <= 0 || name.isEmpty())
        return {};
    const QResource file(maskPath(name, pixels));
    // A mask must hold exactly one byte per pixel, 2304 bytes for a side of 48; a file of any
    // other size falls back to the font.
    if (file.isValid() && file.size() == qint64(pixels) * pixels) {
        // Stored uncompressed: the pixels are the resource's own bytes.
        return QImage(file.data(), pixels, pixels, pixels, QImage::Format_Alpha8);
    }
    return IconGlyph::render(name, pixels);
}

void IconMark::redraw()
{
    // Without a window there is no pixel ratio to draw at; the scene change in itemChange calls
    // this again once the item enters one.
    if (window())
        polish();
}

void IconMark::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        redraw();
}

void IconMark::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only the size decides the picture's side; a move needs no new picture.
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

void IconMark::updatePolish()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The side is the shorter edge rounded up to whole device pixels: a 24 by 30 item at ratio
    // 1.25 gives qCeil(30) = 30.
    const int pixels = qCeil(qMin(width(), height()) * ratio);
    const QImage coverage = mask(m_name, pixels);
    // This is cleared first so that an empty name or zero side leaves a null picture, and
    // PictureNode then removes the node.
    m_picture = QImage();
    if (!coverage.isNull()) {
        // The icon's colour over its coverage, as text of that colour is drawn.
        m_picture = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        const QRgb colour = m_color.rgba();
        for (int y = 0; y < pixels; ++y) {
            const uchar *in = coverage.constScanLine(y);
            auto *out = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
            // Each pixel's alpha is coverage × colour alpha / 255, so coverage 128 under an opaque
            // colour gives alpha 128 before premultiplying.
            for (int x = 0; x < pixels; ++x)
                out[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), in[x] * qAlpha(colour) / 255));
        }
    }
    m_fresh = true;
    update();
}

QSGNode *IconMark::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    // The texture is remade only after a polish; other frames only place the existing node.
    if (m_fresh) {
        m_fresh = false;
        node = PictureNode::show(window(), node, m_picture);
        // Once it is a texture, the CPU copy is no longer needed.
        m_picture = QImage();
    }
    if (!node)
        return nullptr;
    const qreal side = qMin(width(), height());
    node->setRect(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    return node;
}

QString IconFont::family()
{
    return IconGlyph::fontFamily();
}
