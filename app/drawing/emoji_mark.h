#pragma once
// An emoji drawn from pixels shipped at its size, at one and two device pixels a logical one, so a
// view that shows it loads no emoji font; an emoji or size not shipped is drawn by the font. The
// item's origin is the pen position on the baseline where a Text would draw the emoji, and the
// pixels land on the device pixels that Text's would.
#include "mirelune_export.h"
#include "text_glyph.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT EmojiMark : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY textChanged)
    // How far a Text's pen moves over the emoji.
    Q_PROPERTY(qreal advance READ advance NOTIFY textChanged)

public:
    explicit EmojiMark(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);
    qreal advance() const { return m_advance; }

    // The shipped picture of text at pixelSize and scale, or else the font's.
    static TextGlyph::Picture picture(const QString &text, int pixelSize, int scale);

Q_SIGNALS:
    void textChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void changed();

    QString m_text;
    int m_pixelSize = 0;
    qreal m_advance = 0;
    TextGlyph::Picture m_shown; // at m_shownScale device pixels a logical one
    int m_shownScale = 0;
    bool m_nodeShows = false;   // the node holds m_shown
};
