#pragma once
// The clock of the loading figure: scale and turn as functions of the position in a period.
#include "mirelune_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT CustomLoadingAnimationState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // 0 → 1 over one 1500 ms period, then back to 0.
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY progressChanged)
    Q_PROPERTY(qreal rotationDegrees READ rotationDegrees NOTIFY progressChanged)
    Q_PROPERTY(int periodMs READ periodMs CONSTANT)

public:
    static constexpr int kPeriodMs = 1500;

    explicit CustomLoadingAnimationState(QObject *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    int periodMs() const { return kPeriodMs; }

    // 0.8 → 1.0 with ease-in-out over the first half, 1.0 for the second.
    static qreal scaleAt(qreal progress);
    // progress × 2 × 3.14159 radians, in degrees.
    static qreal rotationDegreesAt(qreal progress);
    qreal scale() const { return scaleAt(m_progress); }
    qreal rotationDegrees() const { return rotationDegreesAt(m_progress); }

Q_SIGNALS:
    void progressChanged();

private:
    qreal m_progress = 0;
};
