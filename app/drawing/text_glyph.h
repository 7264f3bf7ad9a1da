#pragma once
// The client's text face: shared by the client and the start-up floor, which shows text as the
// client does.
#include "mirelune_export.h"

namespace TextGlyph {

// Makes "PingFang SC", with the faces Linux has in its place, the application's font.
MIRELUNE_EXPORT void installFont();

} // namespace TextGlyph
