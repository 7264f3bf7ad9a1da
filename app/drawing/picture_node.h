#pragma once
// The scene graph node of an item that shows a picture made on the CPU (the logo's shipped pixels,
// an icon's mask in its colour, the busy ring), and the base of the items that draw theirs when
// polished.
#include "mirelune_export.h"

#include <QImage>
#include <QQuickItem>

class QQuickWindow;
class QSGImageNode;
class QSGNode;

namespace PictureNode {

// old, or a new node when old is null, showing picture (linearly filtered); without a picture,
// old is deleted and the answer is null. The caller sets the node's rectangle.
QSGImageNode *show(QQuickWindow *window, QSGNode *old, const QImage &picture);

} // namespace PictureNode

// An item whose picture is drawn on the GUI thread in updatePolish and handed to show(); the
// render thread makes it a texture once. It is asked for again (redraw) when the item enters a
// window or the window's pixel ratio changes.
class MIRELUNE_EXPORT PictureItem : public QQuickItem
{
    Q_OBJECT

public:
    explicit PictureItem(QQuickItem *parent = nullptr);

protected:
    // Polishes the item, which draws its picture, once it is in a window.
    void redraw();
    // The picture for the next frame on (null shows nothing).
    void show(const QImage &picture);
    // Where the picture goes, in item coordinates: by default the largest centred square.
    virtual QRectF pictureRect() const;

    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QImage m_picture;      // drawn on the GUI thread, made a texture on the render thread
    bool m_fresh = false;  // m_picture is not in the node yet
};
