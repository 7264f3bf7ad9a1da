/*
 * Backs the profile tab. Every card getter rebuilds the card from the auth service's current user,
 * so only userChanged is needed to refresh the view; it is relayed from sessionChanged and emitted
 * around each backend refresh. Menu taps reach activate as MenuRow values, which push screens,
 * flip the desktop notification switch, or emit signals asking the view for a dialog. Sign-out and
 * calendar export run as coroutines guarded by the loggingOut and exporting flags, so a second tap
 * while one runs is ignored. Each coroutine holds a QPointer to itself and touches nothing of the
 * object once it is gone.
 */
#include "profile_screen.h"

#include "notification_scheduler.h"

#include "auth_service.h"
#include "console.h"
#include "failure.h"
#include "ics_export.h"
#include "messages.h"
#include "navigator.h"
#include "services.h"
#include "terms_dialog_state.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPointer>

ProfileScreenState::ProfileScreenState(QObject *parent)
    : QObject(parent)
{
    // Sign-in, sign-out and profile saves elsewhere change what the card shows.
    connect(&Services::auth(), &AuthService::sessionChanged, this, &ProfileScreenState::userChanged);
}

// The fallbacks are tried in order: no user, then the username, then the masked phone. For
// example, a user with an empty name and phone "13812345678" reads "138****5678".
QString ProfileScreenState::displayName(const std::optional<User> &user)
{
    if (!user)
        return QStringLiteral("未登录");
    if (!user->username.isEmpty())
        return user->username;
    return formatPhoneNumber(user->phoneText());
}

// Only numbers of exactly 11 QString units are masked, keeping the first three and last four:
// "13812345678" gives "138" + "****" + "5678". Other lengths, such as the 14-unit
// "+8613812345678", pass through unchanged.
QString ProfileScreenState::formatPhoneNumber(const QString &phone)
{
    if (phone.isEmpty())
        return QStringLiteral("未登录");
    if (phone.size() != 11)
        return phone;
    return phone.left(3) + QStringLiteral("****") + phone.right(4);
}

// The entries are in MenuRow order, so the index of an entry is the row activate receives. The
// fields fill in declaration order: icon, title, subtitle, accent, first, last, toggle. Only the
// first entry sets first, and only the last sets last and toggle.
QList<ProfileMenuItem> ProfileScreenState::menu()
{
    return {
        {QStringLiteral("chat_bubble_outline"), QStringLiteral("短信记录"), QStringLiteral("查看短信发送记录"),
         QColor::fromRgb(0x4CD964), true, false},
        {QStringLiteral("phone"), QStringLiteral("电话记录"), QStringLiteral("查看电话通知记录"),
         QColor::fromRgb(0x5AC8FA), false, false},
        {QStringLiteral("person_outline"), QStringLiteral("资料修改"), QStringLiteral("修改个人资料"),
         QColor::fromRgb(0x667EEA), false, false},
        {QStringLiteral("lock_outline"), QStringLiteral("修改密码"), QStringLiteral("修改登录密码"),
         QColor::fromRgb(0x7C4DFF), false, false},
        {QStringLiteral("info_outline"), QStringLiteral("关于我们"), QStringLiteral("版本信息"),
         QColor::fromRgb(0x9C27B0), false, false},
        {QStringLiteral("privacy_tip"), QStringLiteral("隐私政策"), QStringLiteral("查看隐私政策"),
         QColor::fromRgb(0x009688), false, false},
        {QStringLiteral("feedback"), QStringLiteral("我要反馈"), QStringLiteral("意见建议、问题反馈"),
         QColor::fromRgb(0xFF6B6B), false, false},
        {QStringLiteral("calendar_today"), QStringLiteral("导出到日历"), QStringLiteral("导出为 iCalendar 文件"),
         QColor::fromRgb(0xFF9500), false, false},
        {QStringLiteral("notifications_none"), QStringLiteral("桌面通知"), QStringLiteral("提醒到时在桌面弹出通知"),
         QColor::fromRgb(0x5856D6), false, true, true},
    };
}

// phoneText is filled even when hidden; with no user it becomes "未登录" through formatPhoneNumber's
// empty case.
ProfileCard ProfileScreenState::card(const std::optional<User> &user)
{
    ProfileCard card;
    card.displayName = displayName(user);
    // Without a name the phone is already the title.
    card.showPhone = user && !user->username.isEmpty();
    card.phoneText = formatPhoneNumber(user ? user->phoneText() : QString());
    // An empty address (what a refresh reads from an absent one) is no address either.
    card.emailText = user && user->email && !user->email->isEmpty() ? *user->email : QStringLiteral("未设置邮箱");
    return card;
}

QString ProfileScreenState::displayName() const
{
    return card(Services::auth().currentUser()).displayName;
}

bool ProfileScreenState::showPhone() const
{
    return card(Services::auth().currentUser()).showPhone;
}

QString ProfileScreenState::phoneText() const
{
    return card(Services::auth().currentUser()).phoneText;
}

QString ProfileScreenState::emailText() const
{
    return card(Services::auth().currentUser()).emailText;
}

// Each gadget goes into a QVariant so QML can read its properties; the list is rebuilt on every
// read.
QVariantList ProfileScreenState::menuItems() const
{
    QVariantList items;
    for (const ProfileMenuItem &item : menu())
        items.append(QVariant::fromValue(item));
    return items;
}

// With no scheduler instance the switch reads on, and setDesktopNotifications then changes
// nothing.
bool ProfileScreenState::desktopNotifications() const
{
    const NotificationScheduler *scheduler = NotificationScheduler::instance();
    return !scheduler || scheduler->enabled();
}

void ProfileScreenState::setDesktopNotifications(bool on)
{
    NotificationScheduler *scheduler = NotificationScheduler::instance();
    // Returning on an equal value means desktopNotificationsChanged fires only on a real change.
    if (!scheduler || scheduler->enabled() == on)
        return;
    scheduler->setEnabled(on);
    Q_EMIT desktopNotificationsChanged();
}

void ProfileScreenState::start()
{
    // The task is not awaited; start returns while the backend request may still be running.
    refreshUserInfo();
}

// The first userChanged shows the session's user at once. The second runs after the await, through
// self, because the object may have been destroyed meanwhile. The refreshed value is dropped
// because the getters read the session's current user. A failure is only logged.
QCoro::Task<void> ProfileScreenState::refreshUserInfo()
{
    QPointer<ProfileScreenState> self(this);
    Q_EMIT userChanged();
    try {
        // Named: gcc 12 may destroy a discarded co_await result twice.
        QCoro::Task<std::optional<User>> refreshing = Services::auth().refreshUserInfo();
        const std::optional<User> refreshed = co_await std::move(refreshing);
        Q_UNUSED(refreshed);
    } catch (const std::exception &e) {
        console(QStringLiteral("刷新用户信息失败: ") + asFailure(e).printable());
    }
    if (self)
        Q_EMIT self->userChanged();
}

// Unknown rows do nothing, and the navigation rows do nothing when there is no navigator.
void ProfileScreenState::activate(int row)
{
    Navigator *navigator = Services::navigator();
    switch (row) {
    case SmsLog:
    case VoiceLog:
        if (navigator)
            navigator->pushScreen(QStringLiteral("UsageRecordsScreen"),
                                  {{QStringLiteral("type"), row == SmsLog ? QStringLiteral("sms") : QStringLiteral("voice")}});
        break;
    case EditProfile:
        editProfile();
        break;
    case ChangePassword:
        // This opens the same screen as editProfile with the sections reversed: password only. It
        // is not awaited, so the card is not refreshed afterwards.
        if (navigator)
            navigator->pushScreen(QStringLiteral("EditProfileScreen"), {{QStringLiteral("showProfileSection"), false},
                                                                        {QStringLiteral("showPasswordSection"), true}});
        break;
    case DesktopNotifications:
        setDesktopNotifications(!desktopNotifications());
        break;
    case About:
        if (navigator)
            navigator->pushScreen(QStringLiteral("AboutScreen"));
        break;
    case Privacy: {
        const QString title = QStringLiteral("隐私政策");
        Q_EMIT privacyDialogRequested(title, TermsDialogState::addressFor(title));
        break;
    }
    case Feedback:
        if (navigator)
            navigator->pushScreen(QStringLiteral("FeedbackScreen"));
        break;
    case ExportCalendar:
        // This only asks the view for a save dialog; the file is written once the view calls
        // exportTo.
        if (!m_exporting)
            Q_EMIT exportFileRequested(exportFolder());
        break;
    default:
        break;
    }
}

// Awaiting push waits for the edit screen to close.
QCoro::Task<void> ProfileScreenState::editProfile()
{
    QPointer<ProfileScreenState> self(this);
    QPointer<Navigator> navigator = Services::navigator();
    if (!navigator)
        co_return;
    try {
        QVariantMap properties{{QStringLiteral("showProfileSection"), true},
                               {QStringLiteral("showPasswordSection"), false}};
        QString screen = QStringLiteral("EditProfileScreen");
        // However the edit screen closes, the card is read again from the backend.
        QCoro::Task<QVariant> closing = navigator->push(std::move(screen), std::move(properties));
        const QVariant result = co_await std::move(closing);
        Q_UNUSED(result);
    } catch (const std::exception &e) {
        console(QStringLiteral("资料修改页面错误: ") + asFailure(e).printable());
    }
    // The refresh is awaited, so editProfile ends only after the card has been read again.
    if (self) {
        QCoro::Task<void> refreshing = self->refreshUserInfo();
        co_await std::move(refreshing);
    }
}

void ProfileScreenState::logout()
{
    // This blocks a second sign-out while the progress dialog is up.
    if (m_loggingOut)
        return;
    runLogout();
}

QCoro::Task<void> ProfileScreenState::runLogout()
{
    QPointer<ProfileScreenState> self(this);
    // loggingOut is cleared only on failure; on success the dialog stays until the stack is
    // replaced.
    setLoggingOut(true);
    try {
        QCoro::Task<void> leaving = Services::auth().logout();
        co_await std::move(leaving);
        // The login screen becomes the only screen, which also takes the progress dialog away.
        // The root has usually done so already on the session's end.
        Navigator *navigator = Services::navigator();
        // The comparison is against the exact one-screen stack, so no second login screen is
        // pushed when the root already replaced the stack.
        if (navigator && navigator->screens() != QStringList{QStringLiteral("LoginScreen")})
            navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"));
    } catch (const std::exception &e) {
        console(QStringLiteral("Logout error: ") + asFailure(e).printable());
        // Only the flag reset needs self. The log and the message bar use services, not members.
        if (self)
            self->setLoggingOut(false);
        Services::messages().show(QStringLiteral("退出登录失败，请重试"), Messages::kError, 4000);
    }
}

void ProfileScreenState::setLoggingOut(bool on)
{
    if (m_loggingOut == on)
        return;
    m_loggingOut = on;
    Q_EMIT loggingOutChanged();
}

QUrl ProfileScreenState::exportFolder()
{
    // The documents folder where there is one; the save dialog opens only on folders that exist.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(QDir(documents).exists() ? documents : QDir::homePath());
}

// Nothing happens for an empty URL or while an export runs. A non-local URL is used as its string
// form.
void ProfileScreenState::exportTo(const QUrl &file)
{
    if (m_exporting || file.isEmpty())
        return;
    QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    // Calendar programs look for the suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".ics");
    runExport(path);
}

QCoro::Task<void> ProfileScreenState::runExport(QString fileName)
{
    QPointer<ProfileScreenState> self(this);
    setExporting(true);
    try {
        QCoro::Task<int> exporting = exportIcsFile(fileName, {});
        const int written = co_await std::move(exporting);
        // Only the file name is shown: 12 events written to "/x/plan.ics" read "已导出 12 个事件到
        // plan.ics".
        Services::messages().show(QStringLiteral("已导出 %1 个事件到 %2").arg(written).arg(QFileInfo(fileName).fileName()),
                                  Messages::kSuccess);
    } catch (const std::exception &e) {
        console(QStringLiteral("导出日历失败: ") + asFailure(e).printable());
        Services::messages().show(QStringLiteral("导出失败: ") + withoutExceptionPrefix(asFailure(e).printable()),
                                  Messages::kError);
    }
    // The flag is reset after success and after failure alike, but only if the object still
    // exists.
    if (self)
        self->setExporting(false);
}

void ProfileScreenState::setExporting(bool on)
{
    if (m_exporting == on)
        return;
    m_exporting = on;
    Q_EMIT exportingChanged();
}
