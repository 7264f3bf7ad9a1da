/*
 * Holds a form's field values, per-field messages, loading flag and banner. canSubmit is
 * recomputed through the constructor's two connections whenever loading or the values change, and
 * when a submit rule is set. Checks run only in validate, in the order they were added.
 */
#include "form_state.h"

#include "failure.h"

FormState::FormState(QObject *parent)
    : QObject(parent)
{
    connect(this, &FormState::loadingChanged, this, &FormState::updateCanSubmit);
    connect(this, &FormState::valuesChanged, this, &FormState::updateCanSubmit);
}

void FormState::addField(const QString &name, const QVariant &initial, Check check)
{
    m_values.insert(name, initial);
    if (check)
        addCheck(name, std::move(check));
}

void FormState::addCheck(const QString &name, Check check)
{
    m_checks.append({name, std::move(check)});
}

void FormState::setSubmitRule(SubmitRule rule)
{
    m_submitRule = std::move(rule);
    updateCanSubmit();
}

void FormState::setValue(const QString &name, const QVariant &value)
{
    const auto it = m_values.find(name);
    // Unknown names and unchanged values emit nothing, so canSubmit is not recomputed for them.
    if (it == m_values.end() || *it == value)
        return;
    *it = value;
    Q_EMIT valuesChanged();
}

bool FormState::validate()
{
    QVariantMap errors;
    for (const Checked &c : std::as_const(m_checks)) {
        const QString message = c.check(*this);
        // Every check runs, but only the first message for a field is kept; later ones for the
        // same field are dropped.
        if (!message.isEmpty() && !errors.contains(c.name))
            errors.insert(c.name, message);
    }
    if (errors != m_errors) {
        m_errors = errors;
        Q_EMIT errorsChanged();
    }
    return m_errors.isEmpty();
}

void FormState::setLoading(bool loading)
{
    assignProperty(this, m_loading, loading, &FormState::loadingChanged);
}

void FormState::setErrorMessage(const QString &message)
{
    assignProperty(this, m_errorMessage, message, &FormState::errorMessageChanged);
}

void FormState::showFailure(const std::exception &error)
{
    setErrorMessage(withoutExceptionPrefix(asFailure(error).printable()));
}

void FormState::updateCanSubmit()
{
    // Without a rule, canSubmit is simply !loading.
    assignProperty(this, m_canSubmit, m_submitRule ? m_submitRule(*this) : !m_loading, &FormState::canSubmitChanged);
}
