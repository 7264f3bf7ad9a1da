#pragma once
// The client's text face, and text drawn as a Text item in it draws: shared by the client and the
// tool that writes the emoji pictures it ships (see EmojiMark).
#include "mirelune_export.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

namespace TextGlyph {

// Makes "PingFang SC", with the faces Linux has in its place, the application's font.
MIRELUNE_EXPORT void installFont();

// The face colour emoji come from, and the package that installs it.
inline constexpr char16_t kEmojiFamily[] = u"Noto Color Emoji";
inline constexpr char kEmojiPackage[] = "fonts-noto-color-emoji";

struct Picture {
    QImage pixels;     // premultiplied ARGB, cropped to the inked box
    QPoint offset;     // the box's top left from the pen position on the baseline, in device pixels
    qreal advance = 0; // the pen's advance over the text, in logical pixels

    bool operator==(const Picture &other) const = default;
};

// text in the application's font at pixelSize, drawn at scale device pixels a logical one, as a
// Text item draws it with its pen on whole device pixels.
MIRELUNE_EXPORT Picture render(const QString &text, int pixelSize, int scale);

// A picture as shipped: five 32-bit numbers (offset x and y, width, height, advance in 64ths of
// a pixel) and the rows of pixels. read() wraps the bytes without copying them; a size that does
// not add up gives a null picture.
MIRELUNE_EXPORT QByteArray write(const Picture &picture);
MIRELUNE_EXPORT Picture read(const uchar *data, qint64 size);

} // namespace TextGlyph
