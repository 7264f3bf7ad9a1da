/*
 * Re-emits each show request unchanged as shown, for any listening view.
 */
#include "messages.h"

Messages::Messages(QObject *parent)
    : QObject(parent)
{
}

void Messages::show(const QString &text, const QColor &color, int durationMs, bool floating, const QString &icon)
{
    Q_EMIT shown(text, color, durationMs, floating, icon);
}
