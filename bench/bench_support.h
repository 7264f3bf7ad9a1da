// What the timed GUI benchmarks share: letting the event loop run, finding a view's objects,
// percentiles.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstddef>

namespace Bench {

// Runs the event loop for ms milliseconds.
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The value at quantile q (0..1) of v; 0 when v is empty.
template<class List>
double at(List v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto n = std::size_t(v.size());
    return v[std::min(n - 1, std::size_t(q * double(n)))];
}

// The first object of type T (and name, when given) below root, through children and child items.
template<class T>
T *findIn(QObject *root, const QString &name = {})
{
    if (auto *hit = qobject_cast<T *>(root); hit && (name.isEmpty() || hit->objectName() == name))
        return hit;
    for (QObject *child : root->children()) {
        if (T *hit = findIn<T>(child, name))
            return hit;
    }
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (T *hit = findIn<T>(child, name))
                return hit;
        }
    }
    return nullptr;
}

} // namespace Bench
