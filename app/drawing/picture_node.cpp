/*
 * Shared scene-graph plumbing for pictures made on the CPU. show turns an image into the texture
 * of a reused or new QSGImageNode. PictureItem keeps the image given to it in updatePolish until
 * the next updatePaintNode hands it to show, and it places the node at pictureRect on every frame.
 */
#include "picture_node.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace PictureNode {

QSGImageNode *show(QQuickWindow *window, QSGNode *old, const QImage &picture)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (picture.isNull() || !window) {
        // With nothing to show, the old node is deleted and the caller returns null, so the item
        // draws nothing.
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window->createImageNode();
        // The node deletes its texture when it is deleted.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window->createTextureFromImage(picture));
    return node;
}

} // namespace PictureNode

PictureItem::PictureItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void PictureItem::redraw()
{
    // A polish needs a window, so outside one this does nothing; the scene change in itemChange
    // asks again.
    if (window())
        polish();
}

void PictureItem::show(const QImage &picture)
{
    m_picture = picture;
    m_fresh = true;
    update();
}

QRectF PictureItem::pictureRect() const
{
    const qreal side = qMin(width(), height());
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

void PictureItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        redraw();
}

QSGNode *PictureItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_fresh) {
        m_fresh = false;
        node = PictureNode::show(window(), node, m_picture);
        // Only the texture is kept; the image is released once it has been handed over.
        m_picture = QImage();
    }
    if (!node)
        return nullptr;
    // The rectangle is set on every frame because geometry can change without a new picture.
    node->setRect(pictureRect());
    return node;
}
