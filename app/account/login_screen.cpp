/*
 * Sign-in form state. The constructor registers the number and password fields and the terms flag.
 * login() runs the checks, marks the form loading and hands the auth call to finishSignIn, which
 * the sign-up screen also uses. The navigation helpers act only when a navigator exists.
 */
#include "login_screen.h"

#include "account_checks.h"
#include "auth_service.h"
#include "navigator.h"
#include "services.h"
#include "terms_dialog_state.h"

using namespace AccountFields;

LoginScreenState::LoginScreenState(QObject *parent)
    : QObject(parent)
    , m_form(this)
{
    m_form.addField(kPhone, QString(), [](const FormState &f) { return AccountChecks::mobile(f.text(kPhone), true); });
    m_form.addField(kPassword, QString(),
                    [](const FormState &f) { return AccountChecks::loginPassword(f.text(kPassword)); });
    // Adds the agreement flag and the submit rule; from now on, canSubmit depends on the tick and
    // on the loading flag.
    requireAgreement(m_form);
}

void LoginScreenState::requireAgreement(FormState &form)
{
    form.addField(kAgreedToTerms, false);
    // Under this rule, an unticked box or a running request makes login() return before any field
    // check.
    form.setSubmitRule([](const FormState &f) { return !f.loading() && f.flag(kAgreedToTerms); });
}

void LoginScreenState::login()
{
    if (!m_form.canSubmit() || !m_form.validate())
        return;
    m_form.setLoading(true);
    m_form.setErrorMessage({});
    // The number is trimmed but the password is sent as typed.
    finishSignIn(&m_form, Services::auth().login(m_form.text(kPhone).trimmed(), m_form.text(kPassword)));
}

// form is a guarded pointer because the screen may be gone when the request ends; every use after
// the await checks it.
QCoro::Task<void> LoginScreenState::finishSignIn(QPointer<FormState> form, QCoro::Task<LoginResponse> signingIn)
{
    try {
        co_await std::move(signingIn);
        if (!form)
            co_return;
        if (Navigator *navigator = Services::navigator())
            navigator->pushReplacement(QStringLiteral("HomeScreen"));
    } catch (const std::exception &e) {
        // A failure after the form was destroyed is dropped silently.
        if (form)
            form->showFailure(e);
    }
    // Reached after success and after a caught failure alike, so loading is cleared even after the
    // home screen replaced this one.
    if (form)
        form->setLoading(false);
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

void LoginScreenState::showTermsDialog(const QString &title)
{
    // The view opens the dialog; this only supplies the title and its content address.
    Q_EMIT termsDialogRequested(title, TermsDialogState::addressFor(title));
}
