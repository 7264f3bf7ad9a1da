#pragma once
// The scene graph node of an item that shows a picture made on the CPU: the logo's shipped pixels,
// an icon's mask in its colour.
#include <QImage>

class QQuickWindow;
class QSGImageNode;
class QSGNode;

namespace PictureNode {

// old, or a new node when old is null, showing picture (linearly filtered); without a picture,
// old is deleted and the answer is null. The caller sets the node's rectangle.
QSGImageNode *show(QQuickWindow *window, QSGNode *old, const QImage &picture);

} // namespace PictureNode
