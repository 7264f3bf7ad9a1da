#include "text_glyph.h"

#include <QFont>
#include <QGuiApplication>

namespace TextGlyph {

void installFont()
{
    // "PingFang SC" is not on Linux; without a substitute Chinese text falls back to
    // Japanese glyph shapes.
    QFont::insertSubstitutions(QStringLiteral("PingFang SC"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
    QFont font(QStringLiteral("PingFang SC"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

} // namespace TextGlyph
