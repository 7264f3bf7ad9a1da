/*
 * Sign-in screen state. validate checks the number and the password; login hands the auth
 * service's login task to the shared finishSignIn; the two other buttons push the sign-up or the
 * reset screen on top.
 */
#include "login_screen.h"

#include "account_checks.h"
#include "auth_service.h"
#include "failure.h"
#include "navigator.h"
#include "services.h"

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
    // The number is trimmed and the password goes as typed. finishSignIn ends the loading state
    // whichever way the task ends.
    finishSignIn(Services::auth().login(phone().trimmed(), password()));
}

void LoginScreenState::openRegister()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pushScreen(QStringLiteral("RegisterScreen"));
}

void LoginScreenState::openForgotPassword()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pushScreen(QStringLiteral("ForgotPasswordScreen"));
}
