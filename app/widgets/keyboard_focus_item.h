#pragma once
// The base of the one button: an item that knows whether its keyboard focus came from the
// keyboard (Tab, Shift+Tab, a shortcut), so the button rings only then, as Qt's own controls do.
// A click or focus the program gives (a dialog's first button) shows none.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class KeyboardFocusItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus NOTIFY keyboardFocusChanged)

public:
    explicit KeyboardFocusItem(QQuickItem *parent = nullptr);

    bool keyboardFocus() const { return m_keyboardFocus; }

Q_SIGNALS:
    void keyboardFocusChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setKeyboardFocus(bool on);

    bool m_keyboardFocus = false;
};
