#pragma once
// Controls as a screen reader finds them: by the accessible name of an item on show.
#include <QList>
#include <QQuickItem>
#include <QString>
#include <functional>

namespace A11y {

// The item's Accessible attached object, or null when it has none.
inline QObject *attachedOf(QObject *object)
{
    if (!object)
        return nullptr;
    for (QObject *child : object->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

inline QString nameOf(QObject *object)
{
    QObject *a = attachedOf(object);
    return a ? a->property("name").toString() : QString();
}

inline int roleOf(QObject *object)
{
    QObject *a = attachedOf(object);
    return a ? a->property("role").toInt() : -1;
}

// Every item under root that is on show (visible, not transparent) with that accessible name, in
// tree order; keep, when given, picks among them.
inline QList<QQuickItem *> shownNamed(QQuickItem *root, const QString &name,
                                     const std::function<bool(QQuickItem *)> &keep = {})
{
    QList<QQuickItem *> found;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() == 0)
            return;
        if (nameOf(item) == name && (!keep || keep(item)))
            found.append(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return found;
}

// The last shown item under root with that accessible name (the topmost screen's, as screens
// stack in tree order), or null.
inline QQuickItem *lastShownNamed(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = shownNamed(root, name);
    return found.isEmpty() ? nullptr : found.constLast();
}

} // namespace A11y
