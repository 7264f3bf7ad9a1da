/*
 * Holds the reset-password form. The constructor registers four checked fields and an SMS code
 * request that marks the form busy while it runs. resetPassword() checks the form, sets it loading
 * and starts the reset coroutine, which either announces success and pops the screen or shows the
 * failure and clears loading. The code request and the reset share the form's loading flag.
 */
#include "forgot_password_screen.h"

#include "account_checks.h"
#include "auth_service.h"
#include "console.h"
#include "failure.h"
#include "messages.h"
#include "navigator.h"
#include "services.h"

#include <QPointer>

using namespace AccountFields;

namespace {

void codeSent(const QString &number)
{
    console(QStringLiteral("发送验证码到手机号: ") + number);
}

} // namespace

ForgotPasswordScreenState::ForgotPasswordScreenState(QObject *parent)
    : QObject(parent)
    , m_form(this)
    , m_sms(&m_form, {true, codeSent}, this)
{
    // blankIsEmpty false: a number of blanks only is reported as invalid rather than missing.
    m_form.addField(kPhone, QString(), [](const FormState &f) { return AccountChecks::mobile(f.text(kPhone), false); });
    m_form.addField(kCode, QString(), [](const FormState &f) { return AccountChecks::code(f.text(kCode)); });
    m_form.addField(kPassword, QString(),
                    [](const FormState &f) { return AccountChecks::newPassword(f.text(kPassword)); });
    m_form.addField(kConfirmPassword, QString(), [](const FormState &f) {
        return AccountChecks::confirmation(f.text(kConfirmPassword), f.text(kPassword), QStringLiteral("请确认新密码"));
    });
}

void ForgotPasswordScreenState::resetPassword()
{
    // A form that cannot submit returns before any field check runs.
    if (!m_form.canSubmit() || !m_form.validate())
        return;
    // Loading is cleared only on failure. On success the screen is popped while still loading, so
    // the button stays disabled until it closes.
    m_form.setLoading(true);
    m_form.setErrorMessage({});
    const QString number = m_form.text(kPhone).trimmed();
    const QString password = m_form.text(kPassword);
    console(QStringLiteral("开始执行重置密码操作"));
    console(QStringLiteral("手机号: ") + number);
    // Logs only the password's length, never its text.
    console(QStringLiteral("新密码长度: %1").arg(password.size()));
    // The new password goes out exactly as typed: sign-in sends it untrimmed, so trimming
    // here would set a password that can never be typed back.
    reset(number, m_form.text(kCode).trimmed(), password);
}

QCoro::Task<void> ForgotPasswordScreenState::reset(QString number, QString code, QString newPassword)
{
    // The coroutine can outlive the screen, so after the await each path checks this guarded
    // pointer before touching members.
    QPointer<ForgotPasswordScreenState> self(this);
    try {
        QCoro::Task<void> resetting = Services::auth().resetPassword(number, code, newPassword);
        co_await std::move(resetting);
        console(QStringLiteral("重置密码成功"));
        // The success log above runs even when the screen is already gone, since it uses no
        // member.
        if (!self)
            co_return;
        Services::messages().show(QStringLiteral("密码重置成功，请使用新密码登录"), QColor(), 4000);
        goBack();
    } catch (const std::exception &e) {
        console(QStringLiteral("重置密码失败: ") + asFailure(e).printable());
        // A failure after the screen was destroyed is only logged.
        if (!self)
            co_return;
        m_form.showFailure(e);
        m_form.setLoading(false);
    }
}

void ForgotPasswordScreenState::goBack()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pop();
}
