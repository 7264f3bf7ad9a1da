/*
 * Sign-up form state. It follows the sign-in flow, plus a code field, a confirmation field and an
 * SMS code request. It reuses the sign-in screen's agreement rule and its completion coroutine, so
 * a successful sign-up goes to the home screen and a failure shows in the banner.
 */
#include "register_screen.h"

#include "account_checks.h"
#include "auth_service.h"
#include "login_screen.h"
#include "navigator.h"
#include "services.h"
#include "terms_dialog_state.h"

using namespace AccountFields;

RegisterScreenState::RegisterScreenState(QObject *parent)
    : QObject(parent)
    , m_form(this)
    , m_sms(&m_form, {}, this)
{
    // Only emptiness and length are checked here, not the mobile-number pattern.
    m_form.addField(kPhone, QString(), [](const FormState &f) { return AccountChecks::mobileLength(f.text(kPhone)); });
    m_form.addField(kCode, QString(), [](const FormState &f) { return AccountChecks::code(f.text(kCode)); });
    m_form.addField(kPassword, QString(),
                    [](const FormState &f) { return AccountChecks::registerPassword(f.text(kPassword)); });
    m_form.addField(kConfirmPassword, QString(), [](const FormState &f) {
        return AccountChecks::confirmation(f.text(kConfirmPassword), f.text(kPassword), QStringLiteral("请确认密码"));
    });
    LoginScreenState::requireAgreement(m_form);
}

void RegisterScreenState::registerUser()
{
    if (!m_form.canSubmit() || !m_form.validate())
        return;
    m_form.setLoading(true);
    m_form.setErrorMessage({});
    const QString number = m_form.text(kPhone).trimmed();
    LoginScreenState::finishSignIn(
        &m_form, Services::auth().registerUser(number, m_form.text(kPassword), number, m_form.text(kCode).trimmed()));
}

void RegisterScreenState::openLogin()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pushReplacement(QStringLiteral("LoginScreen"));
}

void RegisterScreenState::showTermsDialog(const QString &title)
{
    Q_EMIT termsDialogRequested(title, TermsDialogState::addressFor(title));
}
