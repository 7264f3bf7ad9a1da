/*
 * Holds the fields, field errors, busy flag and message common to account forms. CodeFormState
 * adds an SMS code, a confirmation password and the resend countdown. Setters emit only on a real
 * change. finishSignIn awaits a sign-in task and replaces the screen with HomeScreen. Code
 * requests pass through sendSmsCode's checks before requestCode awaits the backend; the hooks
 * codeRequestAllowed, busyWhileRequestingCode and codeSent let each form shape that path.
 */
#include "account_form_state.h"

#include "account_checks.h"
#include "auth_service.h"
#include "failure.h"
#include "navigator.h"
#include "services.h"
#include "terms_dialog_state.h"

#include <QPointer>

AccountFormState::AccountFormState(QObject *parent)
    : QObject(parent)
{
    // canSubmit has no change signal of its own, so changes to loading and to agreement are
    // relayed to it.
    connect(this, &AccountFormState::loadingChanged, this, &AccountFormState::canSubmitChanged);
    connect(this, &AccountFormState::agreedToTermsChanged, this, &AccountFormState::canSubmitChanged);
}

void AccountFormState::setPhone(const QString &phone)
{
    if (m_phone == phone)
        return;
    m_phone = phone;
    Q_EMIT phoneChanged();
}

void AccountFormState::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void AccountFormState::setObscurePassword(bool obscure)
{
    if (m_obscurePassword == obscure)
        return;
    m_obscurePassword = obscure;
    Q_EMIT obscureChanged();
}

void AccountFormState::setAgreedToTerms(bool agreed)
{
    if (m_agreedToTerms == agreed)
        return;
    m_agreedToTerms = agreed;
    Q_EMIT agreedToTermsChanged();
}

void AccountFormState::showTermsDialog(const QString &title)
{
    Q_EMIT termsDialogRequested(title, TermsDialogState::addressFor(title));
}

void AccountFormState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void AccountFormState::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

// The failure's printable text, passed through withoutExceptionPrefix, becomes the form-wide
// message.
void AccountFormState::showFailure(const std::exception &error)
{
    setErrorMessage(withoutExceptionPrefix(asFailure(error).printable()));
}

// pushReplacement drops the form from the stack. loading is cleared after success and after
// failure, but only while the object exists.
QCoro::Task<void> AccountFormState::finishSignIn(QCoro::Task<LoginResponse> signingIn)
{
    QPointer<AccountFormState> self(this);
    try {
        co_await std::move(signingIn);
        if (!self)
            co_return;
        if (Navigator *navigator = Services::navigator())
            navigator->pushReplacement(QStringLiteral("HomeScreen"));
    } catch (const std::exception &e) {
        if (self)
            showFailure(e);
    }
    if (self)
        setLoading(false);
}

// All field errors share fieldErrorsChanged, so the view re-reads every field message on any
// change.
void AccountFormState::setPhoneError(const QString &error)
{
    if (m_phoneError == error)
        return;
    m_phoneError = error;
    Q_EMIT fieldErrorsChanged();
}

void AccountFormState::setPasswordError(const QString &error)
{
    if (m_passwordError == error)
        return;
    m_passwordError = error;
    Q_EMIT fieldErrorsChanged();
}

// ---- code forms ----

CodeFormState::CodeFormState(QObject *parent)
    : AccountFormState(parent)
{
    connect(&m_countdown, &SmsCountdown::changed, this, &CodeFormState::countdownChanged);
    // The code button's state depends on both the countdown and loading, so both relay into
    // codeButtonEnabledChanged.
    connect(&m_countdown, &SmsCountdown::changed, this, &CodeFormState::codeButtonEnabledChanged);
    connect(this, &AccountFormState::loadingChanged, this, &CodeFormState::codeButtonEnabledChanged);
}

void CodeFormState::setCode(const QString &code)
{
    if (m_code == code)
        return;
    m_code = code;
    Q_EMIT codeChanged();
}

void CodeFormState::setConfirmPassword(const QString &text)
{
    if (m_confirmPassword == text)
        return;
    m_confirmPassword = text;
    Q_EMIT confirmPasswordChanged();
}

void CodeFormState::setObscureConfirmPassword(bool obscure)
{
    if (m_obscureConfirmPassword == obscure)
        return;
    m_obscureConfirmPassword = obscure;
    Q_EMIT obscureChanged();
}

void CodeFormState::setCodeError(const QString &error)
{
    if (m_codeError == error)
        return;
    m_codeError = error;
    Q_EMIT fieldErrorsChanged();
}

void CodeFormState::setConfirmPasswordError(const QString &error)
{
    if (m_confirmPasswordError == error)
        return;
    m_confirmPasswordError = error;
    Q_EMIT fieldErrorsChanged();
}

void CodeFormState::sendSmsCode()
{
    if (!codeRequestAllowed())
        return;
    // The number is trimmed, so " 13812345678 " is checked and sent without its blanks. The empty
    // check runs first so it gets its own message.
    const QString number = phone().trimmed();
    if (number.isEmpty()) {
        setErrorMessage(QStringLiteral("请输入手机号"));
        return;
    }
    if (!AccountChecks::isMobileNumber(number)) {
        setErrorMessage(QStringLiteral("请输入有效的手机号"));
        return;
    }
    if (busyWhileRequestingCode())
        setLoading(true);
    // The countdown starts before the request, which greys out the button at once and blocks a
    // second request.
    m_countdown.setSeconds(SmsCountdown::kSeconds);
    // The message is cleared here so an earlier error does not stay up during a valid request.
    setErrorMessage({});
    requestCode(number);
}

QCoro::Task<void> CodeFormState::requestCode(QString number)
{
    QPointer<CodeFormState> self(this);
    try {
        co_await Services::auth().sendSmsCode(number);
        if (!self)
            co_return;
        codeSent(number);
    } catch (const Failure &f) {
        // After destruction the coroutine returns without touching members.
        if (!self)
            co_return;
        showFailure(f);
        // A failed request resets the countdown to zero so the code can be asked for again at
        // once.
        m_countdown.setSeconds(0);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        showFailure(e);
        m_countdown.setSeconds(0);
    }
    // The same hook decides this as in sendSmsCode, so loading is cleared only where it was set.
    if (busyWhileRequestingCode())
        setLoading(false);
    // The count falls from one second after the request ended, whatever its outcome.
    m_countdown.schedule();
}
