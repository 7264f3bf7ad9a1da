#pragma once
#include "auth_token.h"
// What the sign-in, sign-up and reset screens share: the number and password fields with
// their messages, the busy flag, the error banner, the agreement and the terms dialog.
#include "mirelune_export.h"
#include "sms_countdown.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class Failure;

class MIRELUNE_EXPORT AccountFormState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword WRITE setObscurePassword NOTIFY obscureChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool agreedToTerms READ agreedToTerms WRITE setAgreedToTerms NOTIFY agreedToTermsChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    // The banner above the fields; empty hides it.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    explicit AccountFormState(QObject *parent = nullptr);

    QString phone() const { return m_phone; }
    void setPhone(const QString &phone);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString phoneError() const { return m_phoneError; }
    QString passwordError() const { return m_passwordError; }
    bool obscurePassword() const { return m_obscurePassword; }
    void setObscurePassword(bool obscure);
    bool loading() const { return m_loading; }
    bool agreedToTerms() const { return m_agreedToTerms; }
    void setAgreedToTerms(bool agreed);
    // The submit button is enabled.
    bool canSubmit() const { return submitAllowed(); }
    QString errorMessage() const { return m_errorMessage; }

    // Runs the checks of every field, shows their messages; true when all pass.
    Q_INVOKABLE virtual bool validate() = 0;
    Q_INVOKABLE void toggleObscurePassword() { setObscurePassword(!m_obscurePassword); }
    // Asks the view to open the terms dialog for "用户协议" or "隐私政策".
    Q_INVOKABLE void showTermsDialog(const QString &title);

Q_SIGNALS:
    void phoneChanged();
    void passwordChanged();
    void fieldErrorsChanged();
    void obscureChanged();
    void loadingChanged();
    void agreedToTermsChanged();
    void canSubmitChanged();
    void errorMessageChanged();
    void termsDialogRequested(const QString &title, const QString &url);

protected:
    virtual bool submitAllowed() const { return !m_loading && m_agreedToTerms; }
    void setLoading(bool loading);
    void setErrorMessage(const QString &message);
    // The banner text of a failure: its printable form without any "Exception: ".
    void showFailure(const std::exception &error);
    // Waits for a sign-in or sign-up; on success a home screen takes this screen's place,
    // on failure the banner shows why. Ends the loading state either way.
    QCoro::Task<void> finishSignIn(QCoro::Task<LoginResponse> signingIn);
    void setPhoneError(const QString &error);
    void setPasswordError(const QString &error);

private:
    QString m_phone;
    QString m_password;
    QString m_phoneError;
    QString m_passwordError;
    bool m_obscurePassword = true;
    bool m_loading = false;
    bool m_agreedToTerms = false;
    QString m_errorMessage;
};

// Sign-up and reset add the code field with its countdown button and the repeated password.
class MIRELUNE_EXPORT CodeFormState : public AccountFormState
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(bool obscureConfirmPassword READ obscureConfirmPassword WRITE setObscureConfirmPassword NOTIFY obscureChanged)
    // Seconds before a new code may be requested; 0 means now.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(QString codeButtonText READ codeButtonText NOTIFY countdownChanged)
    Q_PROPERTY(bool codeButtonEnabled READ codeButtonEnabled NOTIFY codeButtonEnabledChanged)

public:
    explicit CodeFormState(QObject *parent = nullptr);

    QString code() const { return m_code; }
    void setCode(const QString &code);
    QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString &text);
    QString codeError() const { return m_codeError; }
    QString confirmPasswordError() const { return m_confirmPasswordError; }
    bool obscureConfirmPassword() const { return m_obscureConfirmPassword; }
    void setObscureConfirmPassword(bool obscure);
    int countdown() const { return m_countdown.seconds(); }
    QString codeButtonText() const { return m_countdown.buttonText(); }
    bool codeButtonEnabled() const { return codeRequestAllowed(); }
    // A countdown tick is pending.
    bool countdownScheduled() const { return m_countdown.isScheduled(); }

    Q_INVOKABLE void toggleObscureConfirmPassword() { setObscureConfirmPassword(!m_obscureConfirmPassword); }
    // Requests a code for the trimmed number (the code button).
    Q_INVOKABLE void sendSmsCode();
    // The countdown behind the code button; its timer ticks it once a second.
    SmsCountdown &countdownClock() { return m_countdown; }

Q_SIGNALS:
    void codeChanged();
    void confirmPasswordChanged();
    void countdownChanged();
    void codeButtonEnabledChanged();

protected:
    virtual bool codeRequestAllowed() const { return m_countdown.seconds() == 0; }
    // The reset screen keeps the screen busy while a code request runs; sign-up does not.
    virtual bool busyWhileRequestingCode() const = 0;
    // Console and message bar after a successful request.
    virtual void codeSent(const QString &number) = 0;
    void setCodeError(const QString &error);
    void setConfirmPasswordError(const QString &error);

private:
    QCoro::Task<void> requestCode(QString number);

    QString m_code;
    QString m_confirmPassword;
    QString m_codeError;
    QString m_confirmPasswordError;
    bool m_obscureConfirmPassword = true;
    SmsCountdown m_countdown;
};
