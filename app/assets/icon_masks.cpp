// Writes the icon masks the client ships (see IconMark): for each icon named on the command line,
// <name>-<pixels>.a8 at each size, the coverage the icon font draws as 8-bit alpha, row by row.
// Usage: mirelune_icon_masks <output dir> <sizes, comma separated> <icon>...
#include "icon_glyph.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QDir out(args.at(1));
    for (const QString &name : args.mid(3)) {
        for (const QString &size : args.at(2).split(QLatin1Char(','))) {
            const int pixels = size.toInt();
            const QImage mask = IconGlyph::render(name, pixels);
            QFile file(out.filePath(QStringLiteral("%1-%2.a8").arg(name).arg(pixels)));
            if (mask.isNull() || !file.open(QIODevice::WriteOnly))
                return 1;
            for (int y = 0; y < pixels; ++y)
                file.write(reinterpret_cast<const char *>(mask.constScanLine(y)), pixels);
        }
    }
    return 0;
}
