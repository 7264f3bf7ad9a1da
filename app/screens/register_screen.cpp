#include "register_screen.h"

#include "account_checks.h"
#include "auth_service.h"
#include "failure.h"
#include "messages.h"
#include "navigator.h"

#include <QPointer>

RegisterScreenState::RegisterScreenState(QObject *parent)
    : CodeFormState(parent)
{
}

bool RegisterScreenState::validate()
{
    setPhoneError(AccountChecks::mobileLength(phone()));
    setCodeError(AccountChecks::code(code()));
    setPasswordError(AccountChecks::registerPassword(password()));
    setConfirmPasswordError(AccountChecks::confirmation(confirmPassword(), password(), QStringLiteral("请确认密码")));
    return phoneError().isEmpty() && codeError().isEmpty() && passwordError().isEmpty()
        && confirmPasswordError().isEmpty();
}

void RegisterScreenState::codeSent(const QString &)
{
    Messages::instance().show(QStringLiteral("验证码已发送，请注意查收"), Messages::kSuccess, 4000);
}

void RegisterScreenState::registerUser()
{
    if (!canSubmit() || !validate())
        return;
    setLoading(true);
    setErrorMessage({});
    signUp(phone().trimmed(), password(), code().trimmed());
}

QCoro::Task<void> RegisterScreenState::signUp(QString number, QString password, QString code)
{
    QPointer<RegisterScreenState> self(this);
    try {
        co_await AuthService::instance().registerUser(number, password, number, code);
        if (!self)
            co_return;
        if (Navigator *navigator = authNavigatorKey())
            navigator->pushReplacement(QStringLiteral("HomeScreen"));
    } catch (const Failure &f) {
        if (self)
            showFailure(f);
    } catch (const std::exception &e) {
        if (self)
            showFailure(e);
    }
    if (self)
        setLoading(false);
}

void RegisterScreenState::openLogin()
{
    if (Navigator *navigator = authNavigatorKey())
        navigator->pushReplacement(QStringLiteral("LoginScreen"));
}
