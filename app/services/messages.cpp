#include "messages.h"


Messages &Messages::instance()
{
    static auto *messages = new Messages;
    return *messages;
}

void Messages::show(const QString &text, const QColor &color, int durationMs, bool floating)
{
    m_lastText = text;
    Q_EMIT shown(text, color, durationMs, floating);
}
