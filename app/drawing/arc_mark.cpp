#include "arc_mark.h"

#include <QPainter>
#include <QQuickWindow>
#include <QtMath>

void ArcMark::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    redraw();
    Q_EMIT colorChanged();
}

qreal ArcMark::lineWidth(qreal side)
{
    return qMax(2.0, side / 20);
}

QImage ArcMark::draw(int pixels, qreal ratio, const QColor &color)
{
    if (pixels <= 0 || ratio <= 0)
        return {};
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const qreal line = lineWidth(pixels / ratio) * ratio;
    // The stroke's outer edge one item pixel in from the edges, as the button's ring always had it.
    const qreal inset = line / 2 + ratio;
    if (pixels <= 2 * inset)
        return picture;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise in sixteenths of a degree.
    painter.drawArc(QRectF(inset, inset, pixels - 2 * inset, pixels - 2 * inset), 0, -270 * 16);
    return picture;
}

void ArcMark::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    PictureItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

void ArcMark::updatePolish()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    show(draw(qCeil(qMin(width(), height()) * ratio), ratio, m_color));
}
