/*
 * Sets keyboardFocus only for Tab, Backtab or shortcut focus. Losing focus always clears it, and
 * the signal fires only on a real change.
 */
#include "keyboard_focus_item.h"

#include <QFocusEvent>

KeyboardFocusItem::KeyboardFocusItem(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void KeyboardFocusItem::focusInEvent(QFocusEvent *event)
{
    // The base handler runs before the flag is updated.
    QQuickItem::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    setKeyboardFocus(reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                     || reason == Qt::ShortcutFocusReason);
}

void KeyboardFocusItem::focusOutEvent(QFocusEvent *event)
{
    QQuickItem::focusOutEvent(event);
    setKeyboardFocus(false);
}

void KeyboardFocusItem::setKeyboardFocus(bool on)
{
    if (on == m_keyboardFocus)
        return;
    m_keyboardFocus = on;
    Q_EMIT keyboardFocusChanged();
}
