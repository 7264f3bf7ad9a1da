#include "icon_glyph.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalBlocker>

namespace IconGlyph {

QString fontFamily()
{
    static const QString family = [] {
        const QString file = QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        if (QFile::exists(file)) {
            QFontDatabase::families(); // the system fonts first, so this file is registered last
            // Texts already laid out keep their fonts: this file only stands in for another of the
            // same family, so nothing needs laying out again.
            const QSignalBlocker quiet(qApp);
            QFontDatabase::addApplicationFont(file);
        }
        return QStringLiteral("Material Icons");
    }();
    return family;
}

QImage render(const QString &name, int pixels)
{
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        QFont font(fontFamily());
        font.setPixelSize(pixels);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, pixels, pixels), Qt::AlignCenter, name);
    }
    return picture.convertToFormat(QImage::Format_Alpha8);
}

} // namespace IconGlyph
