#pragma once
// A new password proven by an SMS code; closes itself after the reset, without signing in.
#include "account_form_state.h"

class MIRELUNE_EXPORT ForgotPasswordScreenState : public CodeFormState
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ForgotPasswordScreenState(QObject *parent = nullptr);

    Q_INVOKABLE bool validate() override;
    // The reset button; ignored while a code request or a reset runs.
    Q_INVOKABLE void resetPassword();
    // "返回登录": closes this screen, also while a request runs.
    Q_INVOKABLE void goBack();

protected:
    bool submitAllowed() const override { return !loading(); }
    bool codeRequestAllowed() const override { return CodeFormState::codeRequestAllowed() && !loading(); }
    bool busyWhileRequestingCode() const override { return true; }
    void codeSent(const QString &number) override;

private:
    QCoro::Task<void> reset(QString number, QString code, QString newPassword);
};
