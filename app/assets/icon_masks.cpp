// Writes the glyph pictures the client ships. For each <name>-<pixels> on the command line,
// <name>-<pixels>.a8: the coverage the icon font draws (see IconMark) as 8-bit alpha, row by row.
// For each <code points>-<pixel size>@<scale> (code points in hex, joined by '_'),
// <code points>-<pixel size>@<scale>.argb: that emoji as the client's text draws it (see
// EmojiMark and TextGlyph::write).
// Usage: mirelune_icon_masks <output dir> <stem>...
#include "icon_glyph.h"
#include "text_glyph.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>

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

// The face the application's font falls back to for text.
QString drawingFamily(const QString &text, int pixelSize)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.size() == 1 ? runs.first().rawFont().familyName() : QString();
}

bool writeEmoji(QFile &file, const QString &stem)
{
    const qsizetype dash = stem.lastIndexOf(QLatin1Char('-'));
    const qsizetype at = stem.lastIndexOf(QLatin1Char('@'));
    const int pixelSize = dash > 0 && at > dash ? stem.mid(dash + 1, at - dash - 1).toInt() : 0;
    const int scale = at > 0 ? stem.mid(at + 1).toInt() : 0;
    QList<char32_t> codes;
    for (const QString &code : stem.left(dash).split(QLatin1Char('_')))
        codes << code.toUInt(nullptr, 16);
    const QString text = QString::fromUcs4(codes.constData(), codes.size());
    if (pixelSize <= 0 || scale <= 0 || text.isEmpty())
        return false;
    // Without the emoji font the text would draw an empty box, or the emoji of another face.
    if (drawingFamily(text, pixelSize) != QString::fromUtf16(TextGlyph::kEmojiFamily))
        return missing("emoji font", TextGlyph::kEmojiPackage);
    const TextGlyph::Picture picture = TextGlyph::render(text, pixelSize, scale);
    return !picture.pixels.isNull() && file.write(TextGlyph::write(picture)) > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TextGlyph::installFont();
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QDir out(args.at(1));
    for (const QString &stem : args.mid(2)) {
        const bool emoji = stem.contains(QLatin1Char('@'));
        QFile file(out.filePath(stem + (emoji ? QStringLiteral(".argb") : QStringLiteral(".a8"))));
        if (!file.open(QIODevice::WriteOnly) || !(emoji ? writeEmoji(file, stem) : writeMask(file, stem))) {
            file.remove();
            return 1;
        }
    }
    return 0;
}
