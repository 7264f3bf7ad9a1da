// Writes the icon masks the client ships (see IconMark): for each <name>-<pixels> on the command
// line, <name>-<pixels>.a8, the coverage the icon font draws as 8-bit alpha, row by row.
// Usage: mirelune_icon_masks <output dir> <icon>-<pixels>...
#include "icon_glyph.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    // Without the icon font every mask would be the icon's name in some text face.
    if (!QFontDatabase::hasFamily(IconGlyph::fontFamily())) {
        std::fputs("mirelune_icon_masks: the icon font (fonts-material-design-icons-iconfont) is not installed\n", stderr);
        return 1;
    }
    const QDir out(args.at(1));
    for (const QString &stem : args.mid(2)) {
        // Ligature names hold no '-': the size follows the last one.
        const qsizetype dash = stem.lastIndexOf(QLatin1Char('-'));
        const int pixels = dash > 0 ? stem.mid(dash + 1).toInt() : 0;
        const QImage mask = pixels > 0 ? IconGlyph::render(stem.left(dash), pixels) : QImage();
        QFile file(out.filePath(stem + QStringLiteral(".a8")));
        if (mask.isNull() || !file.open(QIODevice::WriteOnly))
            return 1;
        for (int y = 0; y < pixels; ++y)
            file.write(reinterpret_cast<const char *>(mask.constScanLine(y)), pixels);
    }
    return 0;
}
