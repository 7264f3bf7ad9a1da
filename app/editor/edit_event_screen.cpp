/*
 * Fills an EventForm once from a loaded Event and saves it back through ApiService::updateEvent.
 * setEvent lets only the first event fill the form. initializeFormData chooses lunar or solar
 * fields, maps the stored repeat type and interval onto the form's repeat, turns each reminder
 * configuration into an entry with its channels, and numbers the custom entries. submitForm starts
 * a coroutine that validates the form, keeps it loading through SavingScope, waits for the auth
 * service, sends the body built for an update, and on success pops the navigator with true. After
 * every await, stillShown gates any use of messages or the navigator.
 */
#include "edit_event_screen.h"

#include "api_service.h"
#include "auth_service.h"
#include "clock.h"
#include "console.h"
#include "failure.h"
#include "messages.h"
#include "navigator.h"
#include "services.h"
#include "shown_text.h"

#include <QPointer>
#include <limits>

namespace {

// An optional number as text, or the word null when it is empty, for the trace lines.
QString orNull(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

// Only logs the fields the edit screen reads from the event; nothing is changed.
void traceEvent(const Event &event)
{
    console(QStringLiteral("=== 编辑页面后端返回的事件数据 ==="));
    console(QStringLiteral("事件ID: ") + QString::number(event.id));
    console(QStringLiteral("事件标题: ") + event.title);
    console(QStringLiteral("重复类型: ") + event.repeatType.value_or(QStringLiteral("null")));
    console(QStringLiteral("重复间隔: ") + orNull(event.repeatInterval));
    const QList<ReminderConfig> configs = event.reminderConfigs.value_or(QList<ReminderConfig>());
    if (configs.isEmpty()) {
        console(QStringLiteral("提醒配置: 无"));
    } else {
        console(QStringLiteral("提醒配置数量: %1").arg(configs.size()));
        for (const ReminderConfig &c : configs) {
            console(QStringLiteral("  提醒配置: id=%1, reminderDays=%2, reminderTime=%3, reminderOrder=%4, type=%5, "
                                   "sendSms=%6, sendEmail=%7, sendVoice=%8, sendWechat=%9")
                        .arg(orNull(c.id), orNull(c.reminderDays), c.reminderTime.value_or(QStringLiteral("null")),
                             orNull(c.reminderOrder), c.typeName(), orNull(c.sendSms), orNull(c.sendEmail),
                             orNull(c.sendVoice), orNull(c.sendWechat)));
        }
    }
    const QList<Json> customs = event.customDataList.value_or(QList<Json>());
    if (customs.isEmpty()) {
        console(QStringLiteral("自定义信息: 无"));
    } else {
        console(QStringLiteral("自定义信息数量: %1").arg(customs.size()));
        for (const Json &c : customs)
            console(QStringLiteral("  自定义信息: ") + jsonText(c));
    }
    console(QStringLiteral("================================"));
}

// The channels of a stored configuration: the flags that are on, else its single channel
// name, else SMS.
QStringList channelsOf(const ReminderConfig &c)
{
    console(QStringLiteral("提醒配置调试 - 配置ID: ") + orNull(c.id));
    console(QStringLiteral("  - sendSms: %1, sendEmail: %2, sendVoice: %3, sendWechat: %4, type: %5")
                .arg(orNull(c.sendSms), orNull(c.sendEmail), orNull(c.sendVoice), orNull(c.sendWechat), c.typeName()));
    QStringList channels;
    const auto add = [&channels](const QString &channel) {
        channels.append(channel);
        console(QStringLiteral("  - 添加通知方式: ") + channel);
    };
    if (c.smsOn())
        add(QStringLiteral("sms"));
    if (c.emailOn())
        add(QStringLiteral("email"));
    if (c.voiceOn())
        add(QStringLiteral("voice"));
    if (c.wechatOn())
        add(QStringLiteral("wechat"));
    // The type name is used only when no flag is on and the type is not app, so an app-only
    // configuration falls through to the SMS default below.
    if (channels.isEmpty() && c.type != ReminderType::app) {
        console(QStringLiteral("  - 布尔字段为空，使用type字段: ") + c.typeName());
        add(c.typeName());
    }
    if (channels.isEmpty()) {
        console(QStringLiteral("  - 没有找到通知方式，使用默认值sms"));
        channels.append(QStringLiteral("sms"));
    }
    console(QStringLiteral("  - 最终通知方式: [") + channels.join(QStringLiteral(", ")) + QLatin1Char(']'));
    return channels;
}

// The screen is still the one on show (a closed screen's late answer changes nothing).
bool stillShown(const QPointer<EditEventScreenState> &self)
{
    // A destroyed state object counts as not shown; with no navigator at all, a live object counts
    // as shown.
    if (!self)
        return false;
    Navigator *navigator = Services::navigator();
    return !navigator || navigator->current() == QStringLiteral("EditEventScreen");
}

} // namespace

EditEventScreenState::EditEventScreenState(QObject *parent)
    : QObject(parent)
    , m_form(new EventForm(this))
{
}

void EditEventScreenState::setEvent(const Event &event)
{
    if (m_filled)
        return; // filled once; later changes elsewhere are not picked up
    m_event = event;
    m_filled = true;
    initializeFormData();
    Q_EMIT eventChanged();
}

void EditEventScreenState::initializeFormData()
{
    const Event &e = m_event;
    traceEvent(e);
    const QDate today = Clock::today();
    m_form->setTitle(editedText(e.title));
    m_form->setDescription(editedText(e.description));

    // A lunar date keeps its own numbers (a leap month negative); a solar one is a calendar date.
    const bool lunar = !e.solarYear && !e.solarMonth && !e.solarDay;
    const auto &y = lunar ? e.lunarYear : e.solarYear;
    const auto &m = lunar ? e.lunarMonth : e.solarMonth;
    const auto &d = lunar ? e.lunarDay : e.solarDay;
    m_form->setDateType(lunar ? QStringLiteral("lunar") : QStringLiteral("solar"));
    m_form->setDate({int(y.value_or(today.year())), int(m.value_or(today.month())), int(d.value_or(today.day()))},
                    y.has_value());

    // A missing category becomes category 1.
    m_form->setSelectedCategory(int(e.category.value_or(1)));

    const int interval = int(e.repeatInterval.value_or(0));
    const QString type = e.repeatType.value_or(QString());
    // A positive interval with any type but NONE becomes a custom repeat, its unit taken from the
    // stored type. For example, WEEKLY with interval 2 gives CUSTOM, 2, WEEKS; CUSTOM itself gives
    // unit DAYS, since unitOfType maps only DAILY to YEARLY. A missing type with interval 0 gives
    // NONE, 0, DAYS.
    if (type == QStringLiteral("CUSTOM") || (interval > 0 && type != QStringLiteral("NONE")))
        m_form->setRepeat(QStringLiteral("CUSTOM"), interval, EventForm::unitOfType(e.repeatType.value_or(QStringLiteral("DAILY"))));
    else
        m_form->setRepeat(e.repeatType.value_or(QStringLiteral("NONE")), interval, EventForm::unitOfType(type));

    QList<ReminderEntry> reminders;
    const QList<ReminderConfig> configs = e.reminderConfigs.value_or(QList<ReminderConfig>());
    if (configs.isEmpty())
        console(QStringLiteral("后端提醒配置为空，不设置默认配置"));
    for (const ReminderConfig &c : configs) {
        const QStringList channels = channelsOf(c);
        // Ids only name entries inside the form; one that does not fit counts like a missing one.
        const bool usableId = c.id && *c.id > 0 && *c.id <= std::numeric_limits<int>::max();
        // For example, ids 7, missing, then one above the int range give entries 7, 2 and 3, since
        // the fallback is the list size plus one. Missing days, time and order become 0, 09:00 and
        // 1.
        reminders.append({usableId ? int(*c.id) : int(reminders.size() + 1), int(c.reminderDays.value_or(0)),
                          c.reminderTime.value_or(QStringLiteral("09:00")), int(c.reminderOrder.value_or(1)), channels});
    }
    m_form->reminders()->reset(std::move(reminders));

    QList<CustomEntry> customs;
    // Custom entries are numbered from 1 in list order.
    for (const Json &c : e.customDataList.value_or(QList<Json>()))
        customs.append({int(customs.size() + 1), customEntryField(c, "dataKey"), customEntryField(c, "dataValue")});
    m_form->customFields()->reset(std::move(customs));
}

void EditEventScreenState::submitForm()
{
    // A tap while a save is running starts nothing.
    if (m_form->isLoading())
        return;
    QPointer<EditEventScreenState> self(this);
    // The lambda takes the pointer by value so the coroutine frame holds its own copy; anything
    // escaping submit is only logged.
    [](QPointer<EditEventScreenState> self) -> QCoro::Task<void> {
        try {
            co_await self->submit();
        } catch (const std::exception &e) {
            console(QStringLiteral("编辑事件未处理的异常: ") + asFailure(e).printable());
        }
    }(self);
}

QCoro::Task<void> EditEventScreenState::submit()
{
    // An invalid form stops here, before the loading state is set.
    if (!m_form->validate())
        co_return;
    QPointer<EditEventScreenState> self(this);
    // Loading stays on for the rest of the coroutine and is cleared when the scope ends, on every
    // return or throw.
    const SavingScope saving(m_form);
    try {
        AuthService &auth = Services::auth();
        co_await auth.initialize();
        if (!stillShown(self))
            co_return;
        const std::optional<User> user = auth.currentUser();
        // This throw reaches the outer catch and shows the 编辑失败 message.
        if (!user)
            throw Failure(QStringLiteral("请先登录"));
        // true makes the body mark every custom entry new and ask for the old ones to be deleted.
        Json body = m_form->saveBody(user->id, true);
        try {
            QCoro::Task<Event> updating = ApiService::updateEvent(m_event.id, std::move(body));
            co_await std::move(updating);
        } catch (const std::exception &e) {
            const QString printable = asFailure(e).printable();
            console(QStringLiteral("更新事件失败: ") + printable);
            if (stillShown(self))
                Services::messages().show(QStringLiteral("更新失败: ") + withoutExceptionPrefix(printable),
                                          Messages::kError, 5000);
            co_return;
        }
        if (!stillShown(self))
            co_return;
        // Hands back true, where back() hands back false.
        if (Navigator *navigator = Services::navigator())
            navigator->pop(true);
        co_return;
    } catch (const std::exception &e) {
        if (stillShown(self))
            Services::messages().show(QStringLiteral("编辑失败: ") + withoutExceptionPrefix(asFailure(e).printable()),
                                      Messages::kError);
    }
}

void EditEventScreenState::back()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pop(false);
}
