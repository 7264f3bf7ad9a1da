#pragma once
// Sign-in with a mobile number and a password.
#include "account_form_state.h"

class MIRELUNE_EXPORT LoginScreenState : public AccountFormState
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit LoginScreenState(QObject *parent = nullptr);

    Q_INVOKABLE bool validate() override;
    // The sign-in button (and Enter in the password field); ignored while it is disabled.
    Q_INVOKABLE void login();
    Q_INVOKABLE void openRegister();
    Q_INVOKABLE void openForgotPassword();

};
