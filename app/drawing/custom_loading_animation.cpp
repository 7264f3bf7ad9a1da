#include "custom_loading_animation.h"

#include <QEasingCurve>
#include <QPointF>
#include <QtMath>

CustomLoadingAnimationState::CustomLoadingAnimationState(QObject *parent)
    : QObject(parent)
{
}

void CustomLoadingAnimationState::setProgress(qreal progress)
{
    progress = qBound(0.0, progress, 1.0);
    if (qFuzzyCompare(m_progress + 1, progress + 1))
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

qreal CustomLoadingAnimationState::scaleAt(qreal progress)
{
    static const QEasingCurve easeInOut = [] {
        // The usual ease-in-out: cubic Bézier through (0.42, 0) and (0.58, 1).
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    if (progress >= 0.5)
        return 1.0;
    return 0.8 + 0.2 * easeInOut.valueForProgress(qMax(0.0, progress) * 2);
}

qreal CustomLoadingAnimationState::rotationDegreesAt(qreal progress)
{
    // The constant 3.14159 rather than π: a period ends a hair short of a full turn.
    const qreal radians = progress * 2 * 3.14159;
    return qRadiansToDegrees(radians);
}
