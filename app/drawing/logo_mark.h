#pragma once
// The product logo, drawn from raw pixels shipped at each size it is shown at: no image decoder,
// no scan of the image-format plugins, no scaling when the drawn size is one of them.
#include "mirelune_export.h"

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT LogoMark : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit LogoMark(QQuickItem *parent = nullptr);

    // The logo at n×n device pixels: a shipped size as is, any other scaled from the next larger.
    static QImage image(int n);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    int m_pixels = 0; // the side of the texture the node holds
};
