/*
 * A single-shot one-second timer that re-arms itself: each tick lowers the seconds by one and
 * schedules the next, until the count reaches zero.
 */
#include "sms_countdown.h"

SmsCountdown::SmsCountdown(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SmsCountdown::tick);
}

void SmsCountdown::setSeconds(int seconds)
{
    // An unchanged value emits nothing.
    if (m_seconds == seconds)
        return;
    m_seconds = seconds;
    Q_EMIT changed();
}

QString SmsCountdown::buttonText() const
{
    return m_seconds == 0 ? QStringLiteral("发送验证码") : QStringLiteral("重新发送(%1s)").arg(m_seconds);
}

void SmsCountdown::schedule()
{
    m_timer.start();
}

void SmsCountdown::tick()
{
    m_timer.stop();
    // At zero the chain ends without re-arming.
    if (m_seconds <= 0)
        return;
    setSeconds(m_seconds - 1);
    schedule();
}
