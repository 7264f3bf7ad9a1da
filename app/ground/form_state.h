#pragma once
// What every form of a screen shares, whatever its fields: the texts of its fields by name, the
// message under each field with the checks that fill it, the running operation and the banner.
// A screen's state owns one (composition); the shared field components of the views bind to it.
#include "mirelune_export.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>

// The one setter of a notifying property: assigns and emits only when the value differs.
template <class Owner, class T>
bool assignProperty(Owner *owner, T &member, const T &value, void (Owner::*changed)())
{
    if (member == value)
        return false;
    member = value;
    Q_EMIT(owner->*changed)();
    return true;
}

class MIRELUNE_EXPORT FormState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's state object owns its form.")
    // Field name -> value (texts, and flags such as an agreement).
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
    // Field name -> the message under that field; a passing or unchecked field has none.
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY errorsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The banner; empty hides it.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // The submit button is enabled: by default while nothing runs; a screen may ask for more.
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)

public:
    // The message a field shows after a check, or an empty text when it passes.
    using Check = std::function<QString(const FormState &form)>;
    using SubmitRule = std::function<bool(const FormState &form)>;

    explicit FormState(QObject *parent = nullptr);

    // A field with its starting value; checks run in the order the fields were added.
    void addField(const QString &name, const QVariant &initial = QString(), Check check = {});
    // A check of a field whose value its owner keeps (a typed property of its own).
    void addCheck(const QString &name, Check check);
    void setSubmitRule(SubmitRule rule);

    QVariantMap values() const { return m_values; }
    QString text(const QString &name) const { return m_values.value(name).toString(); }
    bool flag(const QString &name) const { return m_values.value(name).toBool(); }
    // Edits from the view; an unknown name changes nothing.
    Q_INVOKABLE void setValue(const QString &name, const QVariant &value);

    QVariantMap errors() const { return m_errors; }
    QString error(const QString &name) const { return m_errors.value(name).toString(); }
    // Runs every check and shows its message; true when all pass. Typing neither runs nor clears them.
    Q_INVOKABLE bool validate();

    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    QString errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const QString &message);
    // The banner text of a failure: its printable form without any "Exception: ".
    void showFailure(const std::exception &error);
    bool canSubmit() const { return m_canSubmit; }

Q_SIGNALS:
    void valuesChanged();
    void errorsChanged();
    void loadingChanged();
    void errorMessageChanged();
    void canSubmitChanged();

private:
    struct Checked {
        QString name;
        Check check;
    };

    QVariantMap m_values;
    QVariantMap m_errors;
    void updateCanSubmit();

    QList<Checked> m_checks;
    SubmitRule m_submitRule;
    bool m_loading = false;
    QString m_errorMessage;
    bool m_canSubmit = true;
};
