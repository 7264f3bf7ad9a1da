#include "picture_node.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace PictureNode {

QSGImageNode *show(QQuickWindow *window, QSGNode *old, const QImage &picture)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (picture.isNull() || !window) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window->createTextureFromImage(picture));
    return node;
}

} // namespace PictureNode
