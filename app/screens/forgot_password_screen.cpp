/*
 * Drives the password-reset screen on top of the shared code form. validate fills all four field
 * messages; resetPassword sets loading, clears the banner and starts the reset coroutine. On
 * success it shows a message and pops the screen. On failure it logs, fills the banner and ends
 * loading.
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

ForgotPasswordScreenState::ForgotPasswordScreenState(QObject *parent)
    : CodeFormState(parent)
{
}

bool ForgotPasswordScreenState::validate()
{
    setPhoneError(AccountChecks::mobile(phone(), false));
    setCodeError(AccountChecks::code(code()));
    setPasswordError(AccountChecks::newPassword(password()));
    // The confirmation is compared with the password field and uses this screen's own empty-field
    // message.
    setConfirmPasswordError(AccountChecks::confirmation(confirmPassword(), password(), QStringLiteral("请确认新密码")));
    return phoneError().isEmpty() && codeError().isEmpty() && passwordError().isEmpty()
        && confirmPasswordError().isEmpty();
}

void ForgotPasswordScreenState::codeSent(const QString &number)
{
    console(QStringLiteral("发送验证码到手机号: ") + number);
    Services::messages().show(QStringLiteral("验证码已发送，请注意查收"), Messages::kSuccess, 4000);
}

void ForgotPasswordScreenState::resetPassword()
{
    // On this screen canSubmit ignores the agreement and tests only loading. A tap during a reset
    // or a busy code request therefore does nothing.
    if (!canSubmit() || !validate())
        return;
    setLoading(true);
    setErrorMessage({});
    const QString number = phone().trimmed();
    console(QStringLiteral("开始执行重置密码操作"));
    console(QStringLiteral("手机号: ") + number);
    // Logs only the length, counted in UTF-16 units, never the password itself.
    console(QStringLiteral("新密码长度: %1").arg(password().size()));
    // The new password goes out exactly as typed: sign-in sends it untrimmed, so trimming
    // here would set a password that can never be typed back.
    reset(number, code().trimmed(), password());
}

QCoro::Task<void> ForgotPasswordScreenState::reset(QString number, QString code, QString newPassword)
{
    QPointer<ForgotPasswordScreenState> self(this);
    try {
        co_await Services::auth().resetPassword(number, code, newPassword);
        console(QStringLiteral("重置密码成功"));
        if (!self)
            co_return;
        Services::messages().show(QStringLiteral("密码重置成功，请使用新密码登录"), QColor(), 4000);
        // Loading stays set on success because the screen is popped.
        goBack();
    } catch (const Failure &f) {
        console(QStringLiteral("重置密码失败: ") + f.printable());
        if (!self)
            co_return;
        showFailure(f);
        setLoading(false);
    } catch (const std::exception &e) {
        console(QStringLiteral("重置密码失败: ") + QString::fromUtf8(e.what()));
        if (!self)
            co_return;
        showFailure(e);
        setLoading(false);
    }
}

void ForgotPasswordScreenState::goBack()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pop();
}
