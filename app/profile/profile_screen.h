#pragma once
// The "我的" tab: who is signed in, the account menu, the product line and sign-out.
#include "mirelune_export.h"
#include "user.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One row of the account menu.
class MIRELUNE_EXPORT ProfileMenuItem
{
    Q_GADGET
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(bool first MEMBER first CONSTANT)
    Q_PROPERTY(bool last MEMBER last CONSTANT)
    Q_PROPERTY(bool toggle MEMBER toggle CONSTANT)

public:
    QString icon;
    QString title;
    QString subtitle;
    QColor accent;
    bool first = false;
    bool last = false;
    bool toggle = false; // a switch instead of the chevron
};

// What the user card shows for a session user (or none).
struct ProfileCard {
    QString displayName;
    bool showPhone = false;
    QString phoneText;
    QString emailText;
};

class MIRELUNE_EXPORT ProfileScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString displayName READ displayName NOTIFY userChanged)
    // The phone row is shown only for a user with a name (otherwise the name is the phone).
    Q_PROPERTY(bool showPhone READ showPhone NOTIFY userChanged)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY userChanged)
    Q_PROPERTY(QString emailText READ emailText NOTIFY userChanged)
    Q_PROPERTY(QVariantList menuItems READ menuItems CONSTANT)
    // The modal progress dialog of sign-out is up.
    Q_PROPERTY(bool loggingOut READ loggingOut NOTIFY loggingOutChanged)
    // A calendar export is running (the row takes no second tap meanwhile).
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    // The switch "桌面通知": on unless the user turned it off.
    Q_PROPERTY(bool desktopNotifications READ desktopNotifications WRITE setDesktopNotifications NOTIFY desktopNotificationsChanged)

public:
    enum MenuRow { SmsLog, VoiceLog, EditProfile, ChangePassword, About, Privacy, Feedback, ExportCalendar, DesktopNotifications };
    Q_ENUM(MenuRow)

    explicit ProfileScreenState(QObject *parent = nullptr);

    static QString displayName(const std::optional<User> &user);
    static QString formatPhoneNumber(const QString &phone);
    static ProfileCard card(const std::optional<User> &user);
    static QList<ProfileMenuItem> menu();

    QString displayName() const;
    bool showPhone() const;
    QString phoneText() const;
    QString emailText() const;
    QVariantList menuItems() const;
    bool loggingOut() const { return m_loggingOut; }
    bool exporting() const { return m_exporting; }
    bool desktopNotifications() const;
    void setDesktopNotifications(bool on);

    // Refreshes the signed-in user from the backend; the card shows the session's user meanwhile.
    Q_INVOKABLE void start();
    // A tap on a menu row (MenuRow).
    Q_INVOKABLE void activate(int row);
    // "退出" in the sign-out dialog.
    Q_INVOKABLE void logout();
    // The file chosen in the save dialog: every event written there, the outcome in the message bar.
    Q_INVOKABLE void exportTo(const QUrl &file);
    static QUrl exportFolder();

Q_SIGNALS:
    void userChanged();
    void desktopNotificationsChanged();
    void loggingOutChanged();
    void privacyDialogRequested(const QString &title, const QString &url);
    // The view asks where to save the calendar file, starting in folder, then calls exportTo.
    void exportFileRequested(const QUrl &folder);
    void exportingChanged();

private:
    QCoro::Task<void> refreshUserInfo();
    QCoro::Task<void> editProfile();
    QCoro::Task<void> runLogout();
    void setLoggingOut(bool on);
    QCoro::Task<void> runExport(QString fileName);
    void setExporting(bool on);

    bool m_loggingOut = false;
    bool m_exporting = false;
};

Q_DECLARE_METATYPE(ProfileMenuItem)
