#include "login_screen.h"

#include "account_checks.h"
#include "auth_service.h"
#include "failure.h"
#include "navigator.h"

#include <QPointer>

LoginScreenState::LoginScreenState(QObject *parent)
    : AccountFormState(parent)
{
}

bool LoginScreenState::validate()
{
    setPhoneError(AccountChecks::mobile(phone(), true));
    setPasswordError(AccountChecks::loginPassword(password()));
    return phoneError().isEmpty() && passwordError().isEmpty();
}

void LoginScreenState::login()
{
    if (!canSubmit() || !validate())
        return;
    setLoading(true);
    setErrorMessage({});
    signIn(phone().trimmed(), password());
}

QCoro::Task<void> LoginScreenState::signIn(QString username, QString password)
{
    QPointer<LoginScreenState> self(this);
    try {
        co_await AuthService::instance().login(username, password);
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

void LoginScreenState::openRegister()
{
    if (Navigator *navigator = authNavigatorKey())
        navigator->pushScreen(QStringLiteral("RegisterScreen"));
}

void LoginScreenState::openForgotPassword()
{
    if (Navigator *navigator = authNavigatorKey())
        navigator->pushScreen(QStringLiteral("ForgotPasswordScreen"));
}
