#pragma once
// A new password proven by an SMS code; closes itself after the reset, without signing in.
#include "form_state.h"
#include "mirelune_export.h"
#include "sms_code_request.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The fields "phone", "code", "password" (the new one) and "confirmPassword". A code request
// keeps the form busy, so the reset button waits for it.
class MIRELUNE_EXPORT ForgotPasswordScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FormState *form READ formObject CONSTANT)
    Q_PROPERTY(SmsCodeRequest *sms READ smsObject CONSTANT)

public:
    explicit ForgotPasswordScreenState(QObject *parent = nullptr);

    FormState &form() { return m_form; }
    FormState *formObject() { return &m_form; }
    SmsCodeRequest &sms() { return m_sms; }
    SmsCodeRequest *smsObject() { return &m_sms; }

    // The reset button; ignored while a code request or a reset runs.
    Q_INVOKABLE void resetPassword();
    // "返回登录": closes this screen, also while a request runs.
    Q_INVOKABLE void goBack();

private:
    QCoro::Task<void> reset(QString number, QString code, QString newPassword);

    FormState m_form;
    SmsCodeRequest m_sms;
};
