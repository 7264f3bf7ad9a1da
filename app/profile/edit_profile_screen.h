#pragma once
// Profile editing, password change and account deletion: one screen opened in the profile
// form (with deletion) or the password form.
#include "form_state.h"
#include "mirelune_export.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT EditProfileScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showProfileSection READ showProfileSection WRITE setShowProfileSection NOTIFY sectionsChanged)
    Q_PROPERTY(bool showPasswordSection READ showPasswordSection WRITE setShowPasswordSection NOTIFY sectionsChanged)
    Q_PROPERTY(QString title READ title NOTIFY sectionsChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString oldPassword READ oldPassword WRITE setOldPassword NOTIFY passwordsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY passwordsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY passwordsChanged)
    Q_PROPERTY(bool obscureOld READ obscureOld WRITE setObscureOld NOTIFY obscureChanged)
    Q_PROPERTY(bool obscureNew READ obscureNew WRITE setObscureNew NOTIFY obscureChanged)
    Q_PROPERTY(bool obscureConfirm READ obscureConfirm WRITE setObscureConfirm NOTIFY obscureChanged)
    // One backend operation is running; all three buttons are disabled.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static inline const QString kDeleteWord = QStringLiteral("注销");
    static inline const QColor kErrorBar{0xD3, 0x2F, 0x2F};
    static inline const QColor kSuccessBar{0x38, 0x8E, 0x3C};

    explicit EditProfileScreenState(QObject *parent = nullptr);

    // The messages under the profile fields; empty when the field passes.
    static QString checkUsername(const QString &text);
    static QString checkEmail(const QString &text);
    // The first failing password rule, in the order they are checked; empty when all pass.
    static QString checkPasswordChange(const QString &oldPassword, const QString &newPassword,
                                       const QString &confirmation);
    // The second deletion dialog's answer: "注销" give or take surrounding blanks.
    static bool deletionConfirmed(const QString &typed);

    bool showProfileSection() const { return m_showProfileSection; }
    void setShowProfileSection(bool on);
    bool showPasswordSection() const { return m_showPasswordSection; }
    void setShowPasswordSection(bool on);
    QString title() const;
    QString username() const { return m_username; }
    void setUsername(const QString &text);
    QString email() const { return m_email; }
    void setEmail(const QString &text);
    QString usernameError() const;
    QString emailError() const;
    QString oldPassword() const { return m_oldPassword; }
    void setOldPassword(const QString &text);
    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString &text);
    QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString &text);
    bool obscureOld() const { return m_obscureOld; }
    void setObscureOld(bool on);
    bool obscureNew() const { return m_obscureNew; }
    void setObscureNew(bool on);
    bool obscureConfirm() const { return m_obscureConfirm; }
    void setObscureConfirm(bool on);
    bool busy() const { return m_form.loading(); }

    // Runs the profile field checks and shows their messages; true when both pass.
    Q_INVOKABLE bool validate();
    Q_INVOKABLE void saveProfile();
    Q_INVOKABLE void changePassword();
    // "永久注销账号": asks the view for the warning dialog.
    Q_INVOKABLE void requestDeleteAccount();
    // The warning dialog closed: "确认注销" gives true; "取消" or a tap outside false.
    Q_INVOKABLE void answerDeleteWarning(bool confirmed);
    // The confirmation dialog closed: "永久删除" with the typed text; "取消" or outside false.
    Q_INVOKABLE void answerDeleteConfirmation(bool pressedDelete, const QString &typed);

Q_SIGNALS:
    void sectionsChanged();
    void usernameChanged();
    void emailChanged();
    void fieldErrorsChanged();
    void passwordsChanged();
    void obscureChanged();
    void busyChanged();
    void deleteWarningRequested();
    void deleteConfirmationRequested();

private:
    QCoro::Task<void> runSaveProfile(QString username, QString email);
    QCoro::Task<void> runChangePassword(QString newPassword, QString oldPassword);
    QCoro::Task<void> runDeleteAccount();
    void setBusy(bool on);
    // The screen's message bar: 3 s, floating, dark red or dark green with its icon.
    static void showSnackBar(const QString &message, bool error);
    static bool haveUser();

    // The profile fields' messages and the running operation (any of the three).
    FormState m_form;
    bool m_showProfileSection = true;
    bool m_showPasswordSection = true;
    QString m_username;
    QString m_email;
    QString m_oldPassword;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_obscureOld = true;
    bool m_obscureNew = true;
    bool m_obscureConfirm = true;
};
