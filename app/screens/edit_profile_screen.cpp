/*
 * Backs the profile editing screen. It holds username and email fields seeded from the signed-in
 * user, three password fields, two section toggles and one busy flag, and it runs three server
 * actions: saving the profile, changing the password and deleting the account. Each public action
 * drops the call while busy, checks its rules, sets busy and starts a coroutine that clears busy
 * and reports the outcome in a snack bar. The coroutines guard every later touch of the object
 * with a QPointer, so the screen may close while a request runs. Deletion first passes through two
 * view dialogs: a warning, then a typed-word confirmation.
 */
#include "edit_profile_screen.h"

#include "api_service.h"
#include "auth_service.h"
#include "failure.h"
#include "messages.h"
#include "services.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

// Characters as the user counts them (an emoji is one, not two UTF-16 units).
qsizetype characterCount(const QString &text)
{
    // Counts code points, so a single emoji counts 1 where QString::size() gives 2; an emoji
    // followed by one letter therefore meets the two-character minimum.
    return text.toUcs4().size();
}

QString failureText(const std::exception &e)
{
    // Turns any exception into a Failure, prints it and removes the exception prefix, giving the
    // snack bar text.
    return withoutExceptionPrefix(asFailure(e).printable());
}

} // namespace

EditProfileScreenState::EditProfileScreenState(QObject *parent)
    : QObject(parent)
{
    // Filled once; later changes of the session user do not overwrite what is being typed.
    if (const auto &user = Services::auth().currentUser()) {
        m_username = user->username;
        m_email = user->emailText();
    }
}

QString EditProfileScreenState::checkUsername(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Trims first, so whitespace alone reports the empty message and " a " fails as one character.
    // An empty return means the value is valid.
    if (trimmed.isEmpty())
        return QStringLiteral("请输入用户名");
    if (characterCount(trimmed) < 2)
        return QStringLiteral("用户名至少2个字符");
    return {};
}

QString EditProfileScreenState::checkEmail(const QString &text)
{
    // Word characters are ASCII only; anything may follow a valid beginning.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.]+@[A-Za-z0-9_]+\\.[A-Za-z0-9_]+"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("请输入邮箱");
    if (!pattern.match(trimmed).hasMatch())
        return QStringLiteral("请输入有效的邮箱地址");
    return {};
}

QString EditProfileScreenState::checkPasswordChange(const QString &oldPassword, const QString &newPassword,
                                                    const QString &confirmation)
{
    static const QRegularExpression letterAndDigit(QStringLiteral("^(?=.*[A-Za-z])(?=.*[0-9])"));
    if (oldPassword.isEmpty())
        return QStringLiteral("请输入原密码");
    // Only the first failing rule is reported, in this order. "abc" gets the length message, not
    // the letter-and-digit one.
    if (characterCount(newPassword) < 8)
        return QStringLiteral("新密码长度至少8位");
    if (!letterAndDigit.match(newPassword).hasMatch())
        return QStringLiteral("密码必须包含字母和数字");
    // The comparison is exact and untrimmed, so a trailing space in either field counts as a
    // mismatch.
    if (confirmation != newPassword)
        return QStringLiteral("两次输入的密码不一致");
    return {};
}

bool EditProfileScreenState::deletionConfirmed(const QString &typed)
{
    return typed.trimmed() == kDeleteWord;
}

void EditProfileScreenState::setShowProfileSection(bool on)
{
    if (m_showProfileSection == on)
        return;
    m_showProfileSection = on;
    Q_EMIT sectionsChanged();
}

void EditProfileScreenState::setShowPasswordSection(bool on)
{
    if (m_showPasswordSection == on)
        return;
    m_showPasswordSection = on;
    Q_EMIT sectionsChanged();
}

QString EditProfileScreenState::title() const
{
    // Only "password section shown, profile section hidden" gives the password title; both,
    // neither or profile alone give the profile title.
    return m_showPasswordSection && !m_showProfileSection ? QStringLiteral("修改密码") : QStringLiteral("资料修改");
}

void EditProfileScreenState::setUsername(const QString &text)
{
    if (m_username == text)
        return;
    m_username = text;
    Q_EMIT usernameChanged();
}

void EditProfileScreenState::setEmail(const QString &text)
{
    if (m_email == text)
        return;
    m_email = text;
    Q_EMIT emailChanged();
}

void EditProfileScreenState::setOldPassword(const QString &text)
{
    if (m_oldPassword == text)
        return;
    m_oldPassword = text;
    Q_EMIT passwordsChanged();
}

void EditProfileScreenState::setNewPassword(const QString &text)
{
    if (m_newPassword == text)
        return;
    m_newPassword = text;
    Q_EMIT passwordsChanged();
}

void EditProfileScreenState::setConfirmPassword(const QString &text)
{
    if (m_confirmPassword == text)
        return;
    m_confirmPassword = text;
    Q_EMIT passwordsChanged();
}

void EditProfileScreenState::setObscureOld(bool on)
{
    if (m_obscureOld == on)
        return;
    m_obscureOld = on;
    Q_EMIT obscureChanged();
}

void EditProfileScreenState::setObscureNew(bool on)
{
    if (m_obscureNew == on)
        return;
    m_obscureNew = on;
    Q_EMIT obscureChanged();
}

void EditProfileScreenState::setObscureConfirm(bool on)
{
    if (m_obscureConfirm == on)
        return;
    m_obscureConfirm = on;
    Q_EMIT obscureChanged();
}

void EditProfileScreenState::setBusy(bool on)
{
    if (m_busy == on)
        return;
    m_busy = on;
    Q_EMIT busyChanged();
}

bool EditProfileScreenState::validate()
{
    // Both checks always run, so the view can show both messages at once. The password fields are
    // not part of this check.
    m_usernameError = checkUsername(m_username);
    m_emailError = checkEmail(m_email);
    Q_EMIT fieldErrorsChanged();
    return m_usernameError.isEmpty() && m_emailError.isEmpty();
}

bool EditProfileScreenState::haveUser()
{
    const auto &user = Services::auth().currentUser();
    // A user whose id is 0 counts as no user.
    return user && user->id != 0;
}

void EditProfileScreenState::showSnackBar(const QString &message, bool error)
{
    Services::messages().show(message, error ? kErrorBar : kSuccessBar, 3000, true,
                              error ? QStringLiteral("error_outline") : QStringLiteral("check_circle_outline"));
}

void EditProfileScreenState::saveProfile()
{
    // A tap while a request runs is dropped. Field rules run before the user check, so field
    // messages show first.
    if (m_busy || !validate())
        return;
    if (!haveUser()) {
        showSnackBar(QStringLiteral("无法获取用户信息，请重新登录"), true);
        return;
    }
    setBusy(true);
    // Sends the trimmed values; the fields keep exactly what was typed.
    runSaveProfile(m_username.trimmed(), m_email.trimmed());
}

QCoro::Task<void> EditProfileScreenState::runSaveProfile(QString username, QString email)
{
    // Taken before the first await. Once the coroutine resumes, the screen may have been deleted,
    // and self is then null.
    QPointer<EditProfileScreenState> self(this);
    try {
        QCoro::Task<User> saving = ApiService::updateUserProfile(std::move(username), std::move(email));
        const User saved = co_await std::move(saving);
        // The session learns the new values even when this screen has been closed meanwhile.
        Services::auth().updateCurrentUser(saved.email, saved.username);
        if (!self)
            co_return;
        self->setBusy(false);
        showSnackBar(QStringLiteral("资料修改成功"), false);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        self->setBusy(false);
        showSnackBar(failureText(e), true);
    }
}

void EditProfileScreenState::changePassword()
{
    if (m_busy)
        return;
    QString problem = checkPasswordChange(m_oldPassword, m_newPassword, m_confirmPassword);
    // The user check can only replace an empty result, so a field problem always wins. Every
    // problem goes to the snack bar here, not to field messages.
    if (problem.isEmpty() && !haveUser())
        problem = QStringLiteral("无法获取用户信息，请重新登录");
    if (!problem.isEmpty()) {
        showSnackBar(problem, true);
        return;
    }
    setBusy(true);
    // The new password comes first, matching the parameter order of ApiService::changePassword
    // below.
    runChangePassword(m_newPassword, m_oldPassword);
}

QCoro::Task<void> EditProfileScreenState::runChangePassword(QString newPassword, QString oldPassword)
{
    QPointer<EditProfileScreenState> self(this);
    try {
        QCoro::Task<void> changing = ApiService::changePassword(std::move(newPassword), std::move(oldPassword));
        co_await std::move(changing);
        if (!self)
            co_return;
        self->setBusy(false);
        showSnackBar(QStringLiteral("密码修改成功"), false);
        // Only a success clears the three fields, with one passwordsChanged for all of them. A
        // failure leaves them as typed for another try.
        self->m_oldPassword.clear();
        self->m_newPassword.clear();
        self->m_confirmPassword.clear();
        Q_EMIT self->passwordsChanged();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        self->setBusy(false);
        showSnackBar(failureText(e), true);
    }
}

void EditProfileScreenState::requestDeleteAccount()
{
    // Busy blocks each dialog step, so a save or password change started between the dialogs ends
    // the deletion flow.
    if (!m_busy)
        Q_EMIT deleteWarningRequested();
}

void EditProfileScreenState::answerDeleteWarning(bool confirmed)
{
    if (confirmed && !m_busy)
        Q_EMIT deleteConfirmationRequested();
}

void EditProfileScreenState::answerDeleteConfirmation(bool pressedDelete, const QString &typed)
{
    // A wrong word closes the dialog and nothing else happens.
    if (!pressedDelete || !deletionConfirmed(typed) || m_busy)
        return;
    setBusy(true);
    runDeleteAccount();
}

QCoro::Task<void> EditProfileScreenState::runDeleteAccount()
{
    QPointer<EditProfileScreenState> self(this);
    try {
        QCoro::Task<void> deleting = ApiService::deleteAccount();
        co_await std::move(deleting);
        // Sign-out brings up the login screen alone; this screen is gone with the rest.
        QCoro::Task<void> leaving = Services::auth().logout();
        co_await std::move(leaving);
    } catch (const std::exception &e) {
        // Only a failure of deletion or of sign-out clears busy. On success busy stays set, since
        // the screen goes away.
        if (!self)
            co_return;
        self->setBusy(false);
        showSnackBar(failureText(e), true);
    }
}
