#pragma once
// Whether this process has a file mapped whose path holds part (a library, a font file): what a
// screen loaded shows in /proc/self/maps.
#include <QFile>

inline bool mapped(const char *part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}
