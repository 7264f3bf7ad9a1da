#pragma once
// Sign-up with a mobile number, an SMS code and a password; signs the new user in.
#include "account_form_state.h"

class MIRELUNE_EXPORT RegisterScreenState : public CodeFormState
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RegisterScreenState(QObject *parent = nullptr);

    Q_INVOKABLE bool validate() override;
    // The sign-up button; ignored while it is disabled. ("register" is taken by C++.)
    Q_INVOKABLE void registerUser();
    // "立即登录": a new login screen in this one's place.
    Q_INVOKABLE void openLogin();

protected:
    bool busyWhileRequestingCode() const override { return false; }
    void codeSent(const QString &number) override;
};
