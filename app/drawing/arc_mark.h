#pragma once
// Three quarters of a ring with round ends, drawn once per size and colour into a picture: the busy
// figure turns it with a RotationAnimator on the render thread, so it repaints nothing while it
// turns and a waiting screen needs neither a canvas nor the controls library for it.
#include "mirelune_export.h"
#include "picture_node.h"

#include <QColor>
#include <QImage>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT ArcMark : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    using PictureItem::PictureItem;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The line's width for a figure of that side: 2 up to 40, then a twentieth of the side.
    static qreal lineWidth(qreal side);
    // The arc in a square of pixels × pixels at ratio device pixels per item pixel: clockwise
    // from three o'clock to twelve, centred, its stroke one pixel in from the edges.
    static QImage draw(int pixels, qreal ratio, const QColor &color);

Q_SIGNALS:
    void colorChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor m_color = Qt::black;
};
