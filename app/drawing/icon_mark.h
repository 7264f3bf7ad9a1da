#pragma once
// An icon of the icon font drawn from a mask shipped at the size it is drawn at, so a screen whose
// icons all have one (the account forms) loads no icon font; any other icon or size is drawn by
// the font. Icon.qml draws with the font itself; IconFont gives it the family.
#include "mirelune_export.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT IconMark : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The icon's ligature name, as Icon's name.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit IconMark(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The icon's coverage at pixels × pixels: the shipped mask, or else drawn by the font.
    static QImage mask(const QString &name, int pixels);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void redraw();

    QString m_name;
    QColor m_color = Qt::black;
    QImage m_picture;      // drawn on the GUI thread, made a texture on the render thread
    bool m_fresh = false;  // m_picture is not in the node yet
};

// The icon font's family for Icon.qml; reading it first registers the font's plain file.
class MIRELUNE_EXPORT IconFont : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    using QObject::QObject;
    static QString family();
};
