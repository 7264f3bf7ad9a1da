#pragma once
// Sign-up with a mobile number, an SMS code and a password; signs the new user in.
#include "form_state.h"
#include "mirelune_export.h"
#include "sms_code_request.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The fields "phone", "code", "password", "confirmPassword" and "agreedToTerms".
class MIRELUNE_EXPORT RegisterScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FormState *form READ formObject CONSTANT)
    Q_PROPERTY(SmsCodeRequest *sms READ smsObject CONSTANT)

public:
    explicit RegisterScreenState(QObject *parent = nullptr);

    FormState &form() { return m_form; }
    FormState *formObject() { return &m_form; }
    SmsCodeRequest &sms() { return m_sms; }
    SmsCodeRequest *smsObject() { return &m_sms; }

    // The sign-up button; ignored while it is disabled. ("register" is taken by C++.)
    Q_INVOKABLE void registerUser();
    // "立即登录": a new login screen in this one's place.
    Q_INVOKABLE void openLogin();
    // Asks the view to open the terms dialog for "用户协议" or "隐私政策".
    Q_INVOKABLE void showTermsDialog(const QString &title);

Q_SIGNALS:
    void termsDialogRequested(const QString &title, const QString &url);

private:
    FormState m_form;
    SmsCodeRequest m_sms;
};
