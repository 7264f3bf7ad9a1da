#pragma once
// What the QML tests share: a private runtime directory made before Qt starts (Qt warns when it
// has to make one up itself, and every warning fails a QML test), the client's root in a shown
// window, and a user's input on it: a click on an item, typed text, where the keyboard focus is,
// and screenshots when asked for. Include it from one file of a test executable.
#include "accessible_items.h"
#include "main.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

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

// The root installed into a new window of that size, shown and exposed, over the services
// installed now: make it after them and drop it before them. Null when the window never showed.
inline std::unique_ptr<QQuickView> showRoot(const QSize &size = QSize(400, 800))
{
    auto view = std::make_unique<QQuickView>();
    view->resize(size);
    mirelune_install_root(view.get());
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

// A left click on the item's centre; false when there is no item.
inline bool click(QQuickWindow *window, QQuickItem *item)
{
    if (!item)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// Presses Tab until the item target finds has the keyboard focus; false after presses presses.
inline bool tabTo(QQuickWindow *window, const std::function<QQuickItem *()> &target, int presses = 40)
{
    for (int i = 0; i < presses; ++i) {
        QQuickItem *item = target();
        if (item && item->hasActiveFocus())
            return true;
        QTest::keyClick(window, Qt::Key_Tab);
    }
    return false;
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
