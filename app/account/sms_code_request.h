#pragma once
// The code button of the sign-up and reset forms: requests an SMS code for the form's number,
// then counts down before another may be requested. Owned by the screen's state.
#include "mirelune_export.h"
#include "sms_countdown.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class FormState;

class MIRELUNE_EXPORT SmsCodeRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's state object owns its code request.")
    // Seconds before a new code may be requested; 0 means now.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(QString codeButtonText READ codeButtonText NOTIFY countdownChanged)
    Q_PROPERTY(bool codeButtonEnabled READ codeButtonEnabled NOTIFY codeButtonEnabledChanged)

public:
    struct Options {
        // The form counts as busy while a request runs, and a busy form asks for no code.
        bool busyWhileRequesting = false;
        // After a successful request, while the screen still exists, before the message bar
        // "验证码已发送，请注意查收".
        std::function<void(const QString &number)> sent;
    };

    // Reads the number from the form's field "phone" and reports failures in its banner.
    SmsCodeRequest(FormState *form, Options options, QObject *parent);

    int countdown() const { return m_countdown.seconds(); }
    QString codeButtonText() const { return m_countdown.buttonText(); }
    bool codeButtonEnabled() const;
    // A countdown tick is pending.
    bool countdownScheduled() const { return m_countdown.isScheduled(); }
    // The countdown behind the button; its timer ticks it once a second.
    SmsCountdown &countdownClock() { return m_countdown; }

    // The code button: requests a code for the trimmed number.
    Q_INVOKABLE void sendSmsCode();

Q_SIGNALS:
    void countdownChanged();
    void codeButtonEnabledChanged();

private:
    QCoro::Task<void> request(QString number);

    FormState *m_form;
    Options m_options;
    SmsCountdown m_countdown;
};
