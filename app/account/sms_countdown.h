#pragma once
// The one-second countdown behind the SMS code buttons of the sign-up and reset screens.
// It lives inside the screen's state, so the ticking ends with the screen.
#include "mirelune_export.h"

#include <QObject>
#include <QTimer>

class MIRELUNE_EXPORT SmsCountdown : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSeconds = 60;

    explicit SmsCountdown(QObject *parent = nullptr);

    int seconds() const { return m_seconds; }
    void setSeconds(int seconds);
    // "发送验证码" at 0, else "重新发送(Ns)".
    QString buttonText() const;

    // Schedules the next tick one second from now.
    void schedule();
    bool isScheduled() const { return m_timer.isActive(); }
    // One tick: above 0, count down and schedule the next; at 0, stop.
    void tick();

Q_SIGNALS:
    void changed();

private:
    QTimer m_timer;
    int m_seconds = 0;
};
