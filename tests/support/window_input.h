#pragma once
// What the QML tests share: a private runtime directory made before Qt starts (Qt warns when it
// has to make one up itself, and every warning fails a QML test), and a user's input on a window:
// a click on an item, typed text, where the keyboard focus is, and screenshots when asked for.
// Include it from one file of a test executable.
#include "accessible_items.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

inline void privateRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString dir = QDir::tempPath() + QStringLiteral("/mirelune-tests-runtime");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
}
Q_CONSTRUCTOR_FUNCTION(privateRuntimeDir)

namespace WindowInput {

// A left click on the item's centre; false when there is no item.
inline bool click(QQuickWindow *window, QQuickItem *item)
{
    if (!item)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// Text as key presses carrying it, so CJK characters reach the focused field too.
inline void typeText(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The item with active focus, or its nearest ancestor that has an accessible name.
inline QString focusedName(QQuickWindow *window)
{
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        const QString name = A11y::nameOf(item);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

// Saves the window as name.png in the directory MIRELUNE_SCREENSHOTS names; nothing without it.
// The wait lets transitions settle, for the picture only.
inline void shot(QQuickWindow *window, const QString &name, int settleMs = 300)
{
    const QString dir = qEnvironmentVariable("MIRELUNE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QTest::qWait(settleMs);
    window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace WindowInput
