#include "emoji_mark.h"

#include "picture_node.h"

#include <QQuickWindow>
#include <QResource>
#include <QSGImageNode>
#include <QtMath>

EmojiMark::EmojiMark(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void EmojiMark::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    changed();
}

void EmojiMark::setPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
    changed();
}

void EmojiMark::changed()
{
    // The picture at one device pixel a logical one gives the advance, and is what most windows show.
    m_shown = picture(m_text, m_pixelSize, 1);
    m_shownScale = 1;
    m_advance = m_shown.advance;
    m_nodeShows = false;
    update();
    Q_EMIT textChanged();
}

TextGlyph::Picture EmojiMark::picture(const QString &text, int pixelSize, int scale)
{
    if (text.isEmpty() || pixelSize <= 0 || scale <= 0)
        return {};
    QStringList codes;
    for (const char32_t code : text.toUcs4())
        codes << QString::number(code, 16);
    // Stored uncompressed: the pixels are the resource's own bytes.
    const QResource file(QStringLiteral(":/Mirelune/assets/emoji/%1-%2@%3.argb").arg(codes.join(QLatin1Char('_'))).arg(pixelSize).arg(scale));
    if (file.isValid() && file.compressionAlgorithm() == QResource::NoCompression)
        return TextGlyph::read(file.data(), file.size());
    return TextGlyph::render(text, pixelSize, scale);
}

void EmojiMark::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        update();
}

void EmojiMark::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode *EmojiMark::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A scale between whole ones shows the next whole one's pixels, scaled down.
    const int scale = qCeil(ratio);
    if (scale != m_shownScale) {
        m_shown = picture(m_text, m_pixelSize, scale);
        m_shownScale = scale;
        m_nodeShows = false;
    }
    if (!node || !m_nodeShows) {
        node = PictureNode::show(window(), node, m_shown.pixels);
        m_nodeShows = node != nullptr;
        if (!node)
            return nullptr;
    }
    // A Text draws a colour glyph with its pen on the device pixel left of it and the baseline on
    // the nearest one: so do these pixels, from the item's place in the scene as it is drawn.
    const QPointF origin = mapToScene(QPointF(0, 0));
    const QPointF pen(qFloor(origin.x() * ratio), qRound(origin.y() * ratio));
    const QPointF topLeft = (pen + QPointF(m_shown.offset) * ratio / scale) / ratio - origin;
    node->setRect(QRectF(topLeft, QSizeF(m_shown.pixels.size()) / scale));
    return node;
}
