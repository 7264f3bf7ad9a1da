// Writes the icon masks the client ships: for each <name>-<pixels> on the command line,
// <name>-<pixels>.a8, the coverage the icon font draws (see Icon) as 8-bit alpha, row by row.
// Usage: mirelune_icon_masks <output dir> <stem>...
#include "icon_glyph.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool missing(const char *font, const char *package)
{
    std::fprintf(stderr, "mirelune_icon_masks: the %s (%s) is not installed\n", font, package);
    return false;
}

bool writeMask(QFile &file, const QString &stem)
{
    // Without the icon font every mask would be the icon's name in some text face.
    if (!QFontDatabase::hasFamily(IconGlyph::fontFamily()))
        return missing("icon font", "fonts-material-design-icons-iconfont");
    // Ligature names hold no '-': the size follows the last one.
    const qsizetype dash = stem.lastIndexOf(QLatin1Char('-'));
    const int pixels = dash > 0 ? stem.mid(dash + 1).toInt() : 0;
    const QImage mask = pixels > 0 ? IconGlyph::render(stem.left(dash), pixels) : QImage();
    if (mask.isNull())
        return false;
    for (int y = 0; y < pixels; ++y)
        file.write(reinterpret_cast<const char *>(mask.constScanLine(y)), pixels);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QDir out(args.at(1));
    for (const QString &stem : args.mid(2)) {
        QFile file(out.filePath(stem + QStringLiteral(".a8")));
        if (!file.open(QIODevice::WriteOnly) || !writeMask(file, stem)) {
            file.remove();
            return 1;
        }
    }
    return 0;
}
