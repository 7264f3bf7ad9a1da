#pragma once
// Sign-in with a mobile number and a password.
#include "auth_token.h"
#include "form_state.h"
#include "mirelune_export.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The fields "phone", "password" and "agreedToTerms"; the banner shows why a sign-in failed.
class MIRELUNE_EXPORT LoginScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FormState *form READ formObject CONSTANT)

public:
    explicit LoginScreenState(QObject *parent = nullptr);

    FormState &form() { return m_form; }
    FormState *formObject() { return &m_form; }

    // The sign-in button (and Enter in the password field); ignored while it is disabled.
    Q_INVOKABLE void login();
    Q_INVOKABLE void openRegister();
    Q_INVOKABLE void openForgotPassword();
    // Asks the view to open the terms dialog for "用户协议" or "隐私政策".
    Q_INVOKABLE void showTermsDialog(const QString &title);

    // Sign-in and sign-up need the ticked agreement and nothing running.
    static void requireAgreement(FormState &form);
    // Waits for a sign-in or sign-up; on success a home screen takes the screen's place, on
    // failure the form's banner shows why. Ends the form's loading state either way.
    static QCoro::Task<void> finishSignIn(QPointer<FormState> form, QCoro::Task<LoginResponse> signingIn);

Q_SIGNALS:
    void termsDialogRequested(const QString &title, const QString &url);

private:
    FormState m_form;
};
