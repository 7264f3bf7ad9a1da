#pragma once
// The one way to show a transient message bar at the bottom of the window.
#include "mirelune_export.h"

#include <QColor>
#include <QObject>

class MIRELUNE_EXPORT Messages : public QObject
{
    Q_OBJECT

public:
    explicit Messages(QObject *parent = nullptr);

    static inline const QColor kError{0xF4, 0x43, 0x36};   // red
    static inline const QColor kSuccess{0x4C, 0xAF, 0x50}; // green

    // An invalid colour means the default dark bar; icon names a glyph shown before the text.
    Q_INVOKABLE void show(const QString &text, const QColor &color = QColor(), int durationMs = 4000,
                          bool floating = false, const QString &icon = QString());

Q_SIGNALS:
    void shown(const QString &text, const QColor &color, int durationMs, bool floating, const QString &icon);
};
