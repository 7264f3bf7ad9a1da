/*
 * Sign-up screen state on the shared code form. validate checks all four fields, registerUser
 * hands the registration task to the shared finishSignIn, and openLogin replaces this screen with
 * a login screen instead of stacking one on top.
 */
#include "register_screen.h"

#include "account_checks.h"
#include "auth_service.h"
#include "failure.h"
#include "messages.h"
#include "navigator.h"
#include "services.h"

#include <QPointer>

RegisterScreenState::RegisterScreenState(QObject *parent)
    : CodeFormState(parent)
{
}

bool RegisterScreenState::validate()
{
    // Uses mobileLength here, where sign-in and reset use the mobile check.
    setPhoneError(AccountChecks::mobileLength(phone()));
    setCodeError(AccountChecks::code(code()));
    setPasswordError(AccountChecks::registerPassword(password()));
    setConfirmPasswordError(AccountChecks::confirmation(confirmPassword(), password(), QStringLiteral("请确认密码")));
    return phoneError().isEmpty() && codeError().isEmpty() && passwordError().isEmpty()
        && confirmPasswordError().isEmpty();
}

void RegisterScreenState::codeSent(const QString &)
{
    Services::messages().show(QStringLiteral("验证码已发送，请注意查收"), Messages::kSuccess, 4000);
}

void RegisterScreenState::registerUser()
{
    if (!canSubmit() || !validate())
        return;
    setLoading(true);
    setErrorMessage({});
    const QString number = phone().trimmed();
    // The trimmed number goes as both the first and the third argument, and the code is trimmed
    // while the password is not.
    finishSignIn(Services::auth().registerUser(number, password(), number, code().trimmed()));
}

void RegisterScreenState::openLogin()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pushReplacement(QStringLiteral("LoginScreen"));
}
