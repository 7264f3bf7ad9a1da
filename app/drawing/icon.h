#pragma once
// An icon of the icon font, named by its ligature: drawn from a mask shipped at the size it is
// drawn at when there is one (so a screen whose icons all have one, the account forms and the
// session-restore view, loads no icon font), else rasterised by the font as a Text draws it.
#include "mirelune_export.h"
#include "picture_node.h"

#include <QColor>
#include <QImage>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT Icon : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The glyph's pixel size and the item's implicit width and height; the glyph is centred in
    // whatever box the item is given, as a Text of that pixel size centres it.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)

public:
    explicit Icon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal size() const { return m_size; }
    void setSize(qreal size);

    // The icon's coverage at pixels × pixels: the shipped mask, or else drawn by the font.
    static QImage mask(const QString &name, int pixels);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();
    void sizeChanged();

protected:
    void updatePolish() override;
    QRectF pictureRect() const override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QString m_name;
    QColor m_color;
    qreal m_size = 24;
    int m_pixels = 0; // the side of the picture in device pixels
};
