/*
 * Drives the SMS code button of a form. sendSmsCode() checks the countdown and the form's number,
 * starts the full countdown at once, and request() awaits the service. On failure the count drops
 * to 0 and the form shows the error. Either way, the countdown's timer is armed when the request
 * ends, and the optional busy flag is cleared.
 */
#include "sms_code_request.h"

#include "account_checks.h"
#include "auth_service.h"
#include "form_state.h"
#include "messages.h"
#include "services.h"

#include <QPointer>

SmsCodeRequest::SmsCodeRequest(FormState *form, Options options, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_options(std::move(options))
{
    connect(&m_countdown, &SmsCountdown::changed, this, &SmsCodeRequest::countdownChanged);
    // Both signals follow each countdown change, because the button's enabled state depends on the
    // remaining seconds.
    connect(&m_countdown, &SmsCountdown::changed, this, &SmsCodeRequest::codeButtonEnabledChanged);
    if (m_options.busyWhileRequesting)
        connect(m_form, &FormState::loadingChanged, this, &SmsCodeRequest::codeButtonEnabledChanged);
}

bool SmsCodeRequest::codeButtonEnabled() const
{
    // Example: after a failure the seconds are 0, so with busyWhileRequesting the button comes
    // back once the form's loading clears.
    return m_countdown.seconds() == 0 && !(m_options.busyWhileRequesting && m_form->loading());
}

void SmsCodeRequest::sendSmsCode()
{
    if (!codeButtonEnabled())
        return;
    // Trimmed, so " 13812345678 " is accepted and sent without the spaces.
    const QString number = m_form->text(AccountFields::kPhone).trimmed();
    if (number.isEmpty()) {
        m_form->setErrorMessage(QStringLiteral("请输入手机号"));
        return;
    }
    if (!AccountChecks::isMobileNumber(number)) {
        m_form->setErrorMessage(QStringLiteral("请输入有效的手机号"));
        return;
    }
    if (m_options.busyWhileRequesting)
        m_form->setLoading(true);
    // The countdown starts before the request ends, so the button is disabled during the request
    // even without busyWhileRequesting.
    m_countdown.setSeconds(SmsCountdown::kSeconds);
    m_form->setErrorMessage({});
    request(number);
}

QCoro::Task<void> SmsCodeRequest::request(QString number)
{
    QPointer<SmsCodeRequest> self(this);
    try {
        QCoro::Task<void> sending = Services::auth().sendSmsCode(number);
        co_await std::move(sending);
        if (!self)
            co_return;
        if (m_options.sent)
            m_options.sent(number);
        Services::messages().show(QStringLiteral("验证码已发送，请注意查收"), Messages::kSuccess, 4000);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_form->showFailure(e);
        // Dropping to 0 lets the user retry at once; the tick scheduled below then finds 0 and
        // stops.
        m_countdown.setSeconds(0);
    }
    if (m_options.busyWhileRequesting)
        m_form->setLoading(false);
    // The count falls from one second after the request ended, whatever its outcome.
    m_countdown.schedule();
}
