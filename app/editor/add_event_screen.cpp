/*
 * Backs the add-event screen. submitForm starts submit without waiting for it. submit validates
 * the form, refreshes the signed-in user, logs the request and each reminder's channels, calls the
 * create endpoint, then shows a success message and pops the screen. After each await, stillShown
 * decides whether to go on, so an answer that comes after the screen was closed or destroyed
 * changes nothing. Failures become an error message only while the screen is still shown.
 */
#include "add_event_screen.h"

#include "api_service.h"
#include "auth_service.h"
#include "console.h"
#include "failure.h"
#include "messages.h"
#include "navigator.h"
#include "services.h"

#include <QPointer>

namespace {

// Ids above this are not ours (the same bound as the event list).
constexpr qint64 kMaxUserId = 1'000'000'000;

// Writes each of the four channels as name=value. An entry with email and sms gives "email=true,
// sms=true, voice=false, wechat=false", or 1 and 0 when asNumbers is set.
QString flagsText(const ReminderEntry &e, bool asNumbers)
{
    QStringList parts;
    for (const char *channel : {"email", "sms", "voice", "wechat"}) {
        const bool on = e.notificationTypes.contains(QLatin1String(channel));
        parts << QLatin1String(channel) + QLatin1Char('=')
                + (asNumbers ? QString::number(on ? 1 : 0) : on ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return parts.join(QStringLiteral(", "));
}

// The screen is still the one on show (a closed screen's late answer changes nothing).
bool stillShown(const QPointer<AddEventScreenState> &self)
{
    if (!self)
        return false;
    Navigator *navigator = Services::navigator();
    // With no navigator the screen counts as shown, so a save with no navigator still runs to the
    // end.
    return !navigator || navigator->current() == QStringLiteral("AddEventScreen");
}

} // namespace

AddEventScreenState::AddEventScreenState(QObject *parent)
    : QObject(parent)
    , m_form(new EventForm(this))
{
    // Defaults: today with its year, solar, no repeat (interval 1, kept unless the repeat changes).
    m_form->setRepeat(QStringLiteral("NONE"), 1, QStringLiteral("DAYS"));
}

void AddEventScreenState::submitForm()
{
    if (m_form->isLoading())
        return;
    QPointer<AddEventScreenState> self(this);
    // The QPointer is taken by value, so the coroutine keeps its own copy after submitForm
    // returns. Nothing awaits this task, so its exceptions are caught and logged here.
    [](QPointer<AddEventScreenState> self) -> QCoro::Task<void> {
        try {
            co_await self->submit();
        } catch (const std::exception &e) {
            console(QStringLiteral("添加事件未处理的异常: ") + asFailure(e).printable());
        }
    }(self);
}

QCoro::Task<void> AddEventScreenState::submit()
{
    // A form that fails validation is neither saved nor marked as saving.
    if (!m_form->validate())
        co_return;
    QPointer<AddEventScreenState> self(this);
    // The scope lives until the coroutine ends, so it spans every await below and any early return
    // or throw.
    const SavingScope saving(m_form);
    try {
        AuthService &auth = Services::auth();
        co_await auth.initialize();
        co_await auth.refreshUserInfo();
        // This object may be gone after the awaits; stillShown checks self before m_form is
        // touched again.
        if (!stillShown(self))
            co_return;
        const std::optional<User> user = auth.currentUser();
        if (!user)
            throw Failure(QStringLiteral("请先登录"));
        console(QStringLiteral("=== 当前用户信息 ==="));
        console(QStringLiteral("用户ID: ") + QString::number(user->id));
        console(QStringLiteral("用户名: ") + user->username);
        console(QStringLiteral("手机号: ") + user->phoneText());
        console(QStringLiteral("email: ") + user->emailText());
        // An id of 0, or one above kMaxUserId, is rejected before any request is sent.
        if (user->id == 0 || user->id > kMaxUserId)
            throw Failure(QStringLiteral("用户信息异常，请重新登录"));
        console(QStringLiteral("添加事件 - 最终使用的用户ID: ") + QString::number(user->id));

        Json body = m_form->saveBody(user->id, false);
        console(QStringLiteral("=== 添加事件请求参数 ==="));
        console(QStringLiteral("事件数据: ") + jsonText(body));
        console(QStringLiteral("提醒配置详情:"));
        const QList<ReminderEntry> &entries = m_form->reminders()->entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const ReminderEntry &e = entries[i];
            console(QStringLiteral("  配置%1: 天数=%2, 时间=%3, 通知方式=[%4]")
                        .arg(i)
                        .arg(e.reminderDays)
                        .arg(e.reminderTime, e.notificationTypes.join(QStringLiteral(", "))));
            console(QStringLiteral("  映射后的通知字段:"));
            console(QStringLiteral("    布尔值: ") + flagsText(e, false));
            console(QStringLiteral("    整数值: ") + flagsText(e, true));
        }

        // The body is moved into the call; the awaited Event itself is not used.
        QCoro::Task<Event> creating = ApiService::createEventFull(std::move(body));
        co_await std::move(creating);
        if (!stillShown(self))
            co_return;
        Services::messages().show(QStringLiteral("事件添加成功"), Messages::kSuccess, 1000);
        // Unlike back, the screen is popped with true.
        if (Navigator *navigator = Services::navigator())
            navigator->pop(true);
        co_return;
    } catch (const std::exception &e) {
        // A failure that arrives after the screen has closed is dropped without a message.
        if (stillShown(self))
            Services::messages().show(QStringLiteral("添加失败: ") + withoutExceptionPrefix(asFailure(e).printable()),
                                      Messages::kError);
    }
}

void AddEventScreenState::back()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pop();
}
