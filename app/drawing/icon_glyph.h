#pragma once
// The icon font and one icon drawn by it, shared by the client and the tool that writes the icon
// masks it ships.
#include "mirelune_export.h"

#include <QImage>
#include <QString>

namespace IconGlyph {

// The icon font's family. Debian installs the font as TTF, WOFF and WOFF2 under one family, and
// Qt picks the WOFF2, whose decompression costs about 10 ms at the first icon; the first call
// registers the TTF after the system fonts, which makes it the family's file (same glyphs).
MIRELUNE_EXPORT QString fontFamily();

// The icon named by its ligature, centred in a square of side pixels as a Text of that pixel
// size draws it: its coverage as an 8-bit alpha mask.
MIRELUNE_EXPORT QImage render(const QString &name, int pixels);

} // namespace IconGlyph
