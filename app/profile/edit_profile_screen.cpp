/*
 * Holds the state behind the profile editing screen: a username/email form checked through a
 * FormState, a password change form, and a two-step account deletion. Setters go through
 * assignProperty, which emits the matching change signal. The FormState's loading flag serves as
 * the screen's busy flag and blocks new actions while a request runs. Each action checks its
 * input, sets busy and starts a coroutine that calls ApiService. Afterwards a QPointer check
 * confirms the screen still exists before busy is cleared and a snack bar is shown.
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

const QString kUsername = QStringLiteral("username");
const QString kEmail = QStringLiteral("email");

// Characters as the user counts them (an emoji is one, not two UTF-16 units).
qsizetype characterCount(const QString &text)
{
    // toUcs4 counts code points: "a😀" gives 2 while length() gives 3. An emoji built from several
    // code points counts as several.
    return text.toUcs4().size();
}

QString failureText(const std::exception &e)
{
    return withoutExceptionPrefix(asFailure(e).printable());
}

} // namespace

EditProfileScreenState::EditProfileScreenState(QObject *parent)
    : QObject(parent)
{
    // The checks ignore the FormState argument and read the members, so validate always sees the
    // values typed last.
    m_form.addCheck(kUsername, [this](const FormState &) { return checkUsername(m_username); });
    m_form.addCheck(kEmail, [this](const FormState &) { return checkEmail(m_email); });
    connect(&m_form, &FormState::errorsChanged, this, &EditProfileScreenState::fieldErrorsChanged);
    connect(&m_form, &FormState::loadingChanged, this, &EditProfileScreenState::busyChanged);
    // Filled once; later changes of the session user do not overwrite what is being typed.
    if (const auto &user = Services::auth().currentUser()) {
        m_username = user->username;
        m_email = user->emailText();
    }
}

QString EditProfileScreenState::checkUsername(const QString &text)
{
    // Spaces are trimmed before counting: " a " trims to "a", one character, and is too short.
    const QString trimmed = text.trimmed();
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
    // The lookaheads require at least one ASCII letter and one ASCII digit anywhere: "password1"
    // passes, "abcdefgh" fails.
    static const QRegularExpression letterAndDigit(QStringLiteral("^(?=.*[A-Za-z])(?=.*[0-9])"));
    // The first failing check wins, and only its message is returned. The old password is not
    // trimmed, so a value of only spaces counts as entered.
    if (oldPassword.isEmpty())
        return QStringLiteral("请输入原密码");
    if (characterCount(newPassword) < 8)
        return QStringLiteral("新密码长度至少8位");
    if (!letterAndDigit.match(newPassword).hasMatch())
        return QStringLiteral("密码必须包含字母和数字");
    // The confirmation is compared exactly, with no trimming.
    if (confirmation != newPassword)
        return QStringLiteral("两次输入的密码不一致");
    return {};
}

QString EditProfileScreenState::usernameError() const
{
    return m_form.error(kUsername);
}

QString EditProfileScreenState::emailError() const
{
    return m_form.error(kEmail);
}

bool EditProfileScreenState::deletionConfirmed(const QString &typed)
{
    // The typed text is trimmed and then compared with kDeleteWord exactly, so case and inner
    // spaces matter.
    return typed.trimmed() == kDeleteWord;
}

void EditProfileScreenState::setShowProfileSection(bool on)
{
    assignProperty(this, m_showProfileSection, on, &EditProfileScreenState::sectionsChanged);
}

void EditProfileScreenState::setShowPasswordSection(bool on)
{
    assignProperty(this, m_showPasswordSection, on, &EditProfileScreenState::sectionsChanged);
}

QString EditProfileScreenState::title() const
{
    // "修改密码" appears only when the password section is shown alone; every other combination,
    // including both hidden, gives "资料修改".
    return m_showPasswordSection && !m_showProfileSection ? QStringLiteral("修改密码") : QStringLiteral("资料修改");
}

void EditProfileScreenState::setUsername(const QString &text)
{
    assignProperty(this, m_username, text, &EditProfileScreenState::usernameChanged);
}

void EditProfileScreenState::setEmail(const QString &text)
{
    assignProperty(this, m_email, text, &EditProfileScreenState::emailChanged);
}

void EditProfileScreenState::setOldPassword(const QString &text)
{
    assignProperty(this, m_oldPassword, text, &EditProfileScreenState::passwordsChanged);
}

void EditProfileScreenState::setNewPassword(const QString &text)
{
    assignProperty(this, m_newPassword, text, &EditProfileScreenState::passwordsChanged);
}

void EditProfileScreenState::setConfirmPassword(const QString &text)
{
    assignProperty(this, m_confirmPassword, text, &EditProfileScreenState::passwordsChanged);
}

void EditProfileScreenState::setObscureOld(bool on)
{
    assignProperty(this, m_obscureOld, on, &EditProfileScreenState::obscureChanged);
}

void EditProfileScreenState::setObscureNew(bool on)
{
    assignProperty(this, m_obscureNew, on, &EditProfileScreenState::obscureChanged);
}

void EditProfileScreenState::setObscureConfirm(bool on)
{
    assignProperty(this, m_obscureConfirm, on, &EditProfileScreenState::obscureChanged);
}

void EditProfileScreenState::setBusy(bool on)
{
    m_form.setLoading(on);
}

bool EditProfileScreenState::validate()
{
    return m_form.validate();
}

bool EditProfileScreenState::haveUser()
{
    const auto &user = Services::auth().currentUser();
    // A user with id 0 counts as no user; User::fromJson leaves id at 0 when the server sends
    // neither "id" nor "userId".
    return user && user->id != 0;
}

void EditProfileScreenState::showSnackBar(const QString &message, bool error)
{
    Services::messages().show(message, error ? kErrorBar : kSuccessBar, 3000, true,
                              error ? QStringLiteral("error_outline") : QStringLiteral("check_circle_outline"));
}

void EditProfileScreenState::saveProfile()
{
    // The loading check blocks a second save while one is still running.
    if (m_form.loading() || !validate())
        return;
    if (!haveUser()) {
        showSnackBar(QStringLiteral("无法获取用户信息，请重新登录"), true);
        return;
    }
    setBusy(true);
    // The trimmed values are sent, while the fields keep exactly what was typed.
    runSaveProfile(m_username.trimmed(), m_email.trimmed());
}

QCoro::Task<void> EditProfileScreenState::runSaveProfile(QString username, QString email)
{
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
    if (m_form.loading())
        return;
    // Password problems are shown in a snack bar rather than through FormState. haveUser is
    // checked only after the fields pass.
    QString problem = checkPasswordChange(m_oldPassword, m_newPassword, m_confirmPassword);
    if (problem.isEmpty() && !haveUser())
        problem = QStringLiteral("无法获取用户信息，请重新登录");
    if (!problem.isEmpty()) {
        showSnackBar(problem, true);
        return;
    }
    setBusy(true);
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
        // The three fields are cleared only after success, and a single passwordsChanged refreshes
        // all of them.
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
    // Deletion runs in steps: this signal, then answerDeleteWarning, then
    // deleteConfirmationRequested, then answerDeleteConfirmation. Each step checks loading again.
    if (!m_form.loading())
        Q_EMIT deleteWarningRequested();
}

void EditProfileScreenState::answerDeleteWarning(bool confirmed)
{
    if (confirmed && !m_form.loading())
        Q_EMIT deleteConfirmationRequested();
}

void EditProfileScreenState::answerDeleteConfirmation(bool pressedDelete, const QString &typed)
{
    // A wrong word closes the dialog and nothing else happens.
    if (!pressedDelete || !deletionConfirmed(typed) || m_form.loading())
        return;
    setBusy(true);
    runDeleteAccount();
}

QCoro::Task<void> EditProfileScreenState::runDeleteAccount()
{
    QPointer<EditProfileScreenState> self(this);
    try {
        QCoro::Task<void> deleting = ApiService::deleteAccount();
        // A failure of either the deletion or the sign-out lands in the same catch, which clears
        // busy and shows the error.
        co_await std::move(deleting);
        // Sign-out brings up the login screen alone; this screen is gone with the rest.
        QCoro::Task<void> leaving = Services::auth().logout();
        co_await std::move(leaving);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        self->setBusy(false);
        showSnackBar(failureText(e), true);
    }
}
