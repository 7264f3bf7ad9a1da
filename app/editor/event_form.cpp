/*
 * Holds the editable state of an event and turns it into the JSON body the save calls send: title,
 * description, category, a date in solar or lunar numbers, repeat, reminder entries and custom
 * entries. Most setters compare before assigning and emit one change signal per group, so bindings
 * refresh only on real changes. Every date change goes through setDate, which rolls an impossible
 * solar date into a real one and refreshes the lunar preview; the date picker is made from the
 * form and written back to it. Reminder and custom entries live in two list models addressed by
 * entry id, and the loading state belongs to FormState, held by SavingScope during a save.
 */
#include "event_form.h"

#include "calendar_math.h"
#include "clock.h"
#include "date_picker_state.h"
#include "event.h"
#include "lunar_form_dates.h"

#include <QColor>

namespace {

// Parallel to repeatValues index for index; repeatLabel relies on that.
const QStringList kRepeatLabels = {QStringLiteral("不重复"), QStringLiteral("每天"), QStringLiteral("每周"),
                                   QStringLiteral("每月"),   QStringLiteral("每年"), QStringLiteral("自定义间隔")};
// Parallel to unitValues.
const QStringList kUnitLabels = {QStringLiteral("天"), QStringLiteral("周"), QStringLiteral("月"), QStringLiteral("年")};
// Parallel to channelValues; notificationOptions pairs the two by index.
const QStringList kChannelLabels = {QStringLiteral("短信"), QStringLiteral("电话"), QStringLiteral("公众号"),
                                    QStringLiteral("邮箱")};

const QString kSms = QStringLiteral("sms");
const QString kTitle = QStringLiteral("title");

// The longest each solar month can be in some year (29 February).
int longestSolarMonth(int month)
{
    // 2000 is a leap year, so month 2 gives 29.
    return QDate(2000, month, 1).daysInMonth();
}

} // namespace

EventForm::EventForm(QObject *parent)
    : QObject(parent)
    , m_reminders(new ReminderEntryModel(this))
    , m_customFields(new CustomEntryModel(this))
{
    // The title must not be empty (spaces count as text) nor longer than the backend keeps.
    m_state.addCheck(kTitle, [this](const FormState &) {
        if (m_title.isEmpty())
            return QStringLiteral("请输入事件标题");
        return titleTooLong() ? QStringLiteral("事件标题不能超过100个字符") : QString();
    });
    // An error change re-emits titleChanged, so bindings on titleError refresh through the title's
    // signal.
    connect(&m_state, &FormState::errorsChanged, this, &EventForm::titleChanged);
    connect(m_reminders, &FormEntryModel::countChanged, this, &EventForm::remindersCountChanged);
    connect(&m_state, &FormState::loadingChanged, this, &EventForm::loadingChanged);
    const QDate today = Clock::today();
    // The form starts on today's date.
    m_date = {today.year(), today.month(), today.day()};
    updatePreview();
}

EventForm::~EventForm() = default;

// ---- option lists ----

const QStringList &EventForm::repeatValues()
{
    static const QStringList values = {QStringLiteral("NONE"),    QStringLiteral("DAILY"),  QStringLiteral("WEEKLY"),
                                       QStringLiteral("MONTHLY"), QStringLiteral("YEARLY"), QStringLiteral("CUSTOM")};
    return values;
}

const QStringList &EventForm::unitValues()
{
    static const QStringList values = {QStringLiteral("DAYS"), QStringLiteral("WEEKS"), QStringLiteral("MONTHS"),
                                       QStringLiteral("YEARS")};
    return values;
}

const QStringList &EventForm::channelValues()
{
    static const QStringList values = {kSms, QStringLiteral("voice"), QStringLiteral("wechat"), QStringLiteral("email")};
    return values;
}

QString EventForm::typeOfUnit(const QString &unit)
{
    const qsizetype i = unitValues().indexOf(unit);
    // Units map to types one place further on: DAYS at 0 gives DAILY at 1, YEARS gives YEARLY; an
    // unknown unit gives DAILY.
    return i < 0 ? QStringLiteral("DAILY") : repeatValues().at(i + 1);
}

QString EventForm::unitOfType(const QString &type)
{
    const qsizetype i = repeatValues().indexOf(type);
    // Only DAILY to YEARLY (indexes 1 to 4) map back; NONE, CUSTOM and unknown types give DAYS.
    return i >= 1 && i <= 4 ? unitValues().at(i - 1) : QStringLiteral("DAYS");
}

QStringList EventForm::repeatLabels() const
{
    return kRepeatLabels;
}

QStringList EventForm::unitLabels() const
{
    return kUnitLabels;
}

QVariantList EventForm::notificationOptions() const
{
    QVariantList options;
    for (qsizetype i = 0; i < channelValues().size(); ++i)
        options.append(QVariantMap{{QStringLiteral("value"), channelValues()[i]}, {QStringLiteral("label"), kChannelLabels[i]}});
    return options;
}

// ---- text ----

void EventForm::setTitle(const QString &title)
{
    assignProperty(this, m_title, title, &EventForm::titleChanged);
}

void EventForm::setDescription(const QString &description)
{
    assignProperty(this, m_description, description, &EventForm::descriptionChanged);
}

QString EventForm::titleError() const
{
    return m_state.error(kTitle);
}

QString EventForm::titleCounter() const
{
    // Counts code points, not UTF-16 units, so a character outside the basic plane counts once;
    // the counter stays empty below kTitleCounterFrom.
    const qsizetype length = m_title.toUcs4().size();
    return length < kTitleCounterFrom ? QString() : QStringLiteral("%1 / %2").arg(length).arg(kTitleLimit);
}

bool EventForm::titleTooLong() const
{
    return m_title.toUcs4().size() > kTitleLimit;
}

bool EventForm::validate()
{
    return m_state.validate();
}

// ---- category ----

void EventForm::setSelectedCategory(int id)
{
    assignProperty(this, m_category, id, &EventForm::categoryChanged);
}

void EventForm::chooseCategoryIndex(int index)
{
    const auto &all = eventCategories();
    // An out-of-range index is ignored.
    if (index >= 0 && index < all.size())
        setSelectedCategory(all[index].id);
}

int EventForm::categoryIndex() const
{
    const auto &all = eventCategories();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].id == m_category)
            return int(i);
    }
    // -1 when the held id is not among the categories, such as an unknown id from the backend.
    return -1;
}

QString EventForm::categoryName() const
{
    return getCategoryName(m_category);
}

QColor EventForm::categoryColor() const
{
    return categoryOf(m_category).color;
}

QVariantList EventForm::categories() const
{
    QVariantList list;
    for (const EventCategory &c : eventCategories())
        list.append(QVariant::fromValue(c));
    return list;
}

// ---- date ----

void EventForm::setDateType(const QString &type)
{
    const bool lunar = type == QStringLiteral("lunar");
    // The same type again, or any string but lunar and solar, changes nothing.
    if (lunar == m_lunar || (!lunar && type != QStringLiteral("solar")))
        return;
    m_lunar = lunar;
    FormDate d = m_date;
    // A leap month such as -4 becomes solar month 4.
    if (!lunar && d.month < 0)
        d.month = -d.month; // no leap months among solar ones
    // setDate runs after m_lunar changes so its solar check applies to the new type; it may return
    // early when the numbers stay the same, so the preview and signal are sent here as well.
    setDate(d, m_hasYear);
    updatePreview();
    Q_EMIT dateChanged();
}

void EventForm::setDate(const FormDate &date, bool hasYear)
{
    FormDate d = date;
    if (!m_lunar) {
        // A date without its year keeps 29 February whatever year is held.
        const bool fits = d.month >= 1 && d.month <= 12 && d.day >= 1
            && d.day <= (hasYear ? QDate(d.year, d.month, 1).daysInMonth() : longestSolarMonth(d.month));
        if (!fits) {
            const QDate r = rolledDate(d.year, d.month, d.day);
            // When rolledDate gives an invalid date, the date is kept as given.
            if (r.isValid())
                d = {r.year(), r.month(), r.day()};
        }
    }
    if (d == m_date && hasYear == m_hasYear)
        return;
    m_date = d;
    m_hasYear = hasYear;
    updatePreview();
    Q_EMIT dateChanged();
}

QString EventForm::dateText() const
{
    // A leap month -4 reads 闰4月; with a year, a date reads like 2024年闰4月5日.
    const QString month = m_date.month < 0 ? QStringLiteral("闰%1月").arg(-m_date.month)
                                           : QString::number(m_date.month) + QStringLiteral("月");
    const QString text = month + QString::number(m_date.day) + QStringLiteral("日");
    return m_hasYear ? QString::number(m_date.year) + QStringLiteral("年") + text : text;
}

void EventForm::updatePreview()
{
    LunarFormDates::Preview p;
    if (m_lunar)
        p = LunarFormDates::preview({m_date.year, m_date.month, m_date.day}, m_hasYear, Clock::today());
    m_preview = p.text;
    m_previewWarning = p.warning;
}

DatePickerState *EventForm::createDatePicker()
{
    // Only one picker is held; making a new one deletes the previous one.
    delete m_picker;
    m_picker = new DatePickerState(m_lunar, m_date, m_hasYear, this);
    return m_picker;
}

void EventForm::applyDatePicker(DatePickerState *picker)
{
    if (picker)
        applyPickedDate(picker->result());
}

void EventForm::applyPickedDate(const PickedDate &picked)
{
    FormDate d = picked.date;
    // The picked year replaces the date's year only when a year is picked; a lunar date then goes
    // through LunarFormDates::rolled for that year.
    if (picked.hasYear && picked.selectedYear) {
        d.year = *picked.selectedYear;
        if (m_lunar) {
            const auto r = LunarFormDates::rolled({d.year, d.month, d.day});
            d = {r.year, r.month, r.day};
        }
    }
    setDate(d, picked.hasYear);
}

// ---- repeat ----

void EventForm::chooseRepeat(const QString &value)
{
    if (!repeatValues().contains(value))
        return;
    // CUSTOM keeps the current unit and an interval of at least 1; any other type resets the
    // interval to 0 and the unit to its own, so WEEKLY gives 0, WEEKS and NONE gives 0, DAYS.
    if (value == QStringLiteral("CUSTOM"))
        setRepeat(value, std::max(m_repeatInterval, 1), m_repeatUnit);
    else
        setRepeat(value, 0, unitOfType(value));
}

void EventForm::chooseRepeatIndex(int index)
{
    if (index >= 0 && index < repeatValues().size())
        chooseRepeat(repeatValues()[index]);
}

QString EventForm::repeatLabel() const
{
    const int i = repeatIndex();
    // A type outside the list is shown as its raw value.
    return i < 0 ? m_repeatType : kRepeatLabels[i];
}

void EventForm::incrementInterval()
{
    // The interval stops at kIntervalLimit, where intervalNote appears.
    if (m_repeatInterval < kIntervalLimit)
        setRepeat(m_repeatType, m_repeatInterval + 1, m_repeatUnit);
}

QString EventForm::intervalNote() const
{
    return m_repeatInterval >= kIntervalLimit ? QStringLiteral("重复间隔应在0-999之间") : QString();
}

void EventForm::decrementInterval()
{
    // The buttons never take the interval below 1.
    if (m_repeatInterval > 1)
        setRepeat(m_repeatType, m_repeatInterval - 1, m_repeatUnit);
}

void EventForm::setRepeatUnit(const QString &unit)
{
    if (unitValues().contains(unit))
        setRepeat(m_repeatType, m_repeatInterval, unit);
}

void EventForm::chooseUnitIndex(int index)
{
    if (index >= 0 && index < unitValues().size())
        setRepeatUnit(unitValues()[index]);
}

void EventForm::setRepeat(const QString &type, int interval, const QString &unit)
{
    // One repeatChanged covers all three values.
    if (type == m_repeatType && interval == m_repeatInterval && unit == m_repeatUnit)
        return;
    m_repeatType = type;
    m_repeatInterval = interval;
    m_repeatUnit = unit;
    Q_EMIT repeatChanged();
}

// ---- reminders ----

void EventForm::addReminderConfig()
{
    if (!canAddReminder())
        return;
    // A new entry: next free id, 0 days ahead, 09:00, order after the last entry, SMS only.
    m_reminders->append({m_reminders->nextId(), 0, QStringLiteral("09:00"), m_reminders->count() + 1, {kSms}});
}

QString EventForm::reminderNote() const
{
    return canAddReminder() ? QString() : QStringLiteral("每个事件最多10个提醒");
}

void EventForm::removeReminderConfig(int id)
{
    m_reminders->removeId(id);
}

void EventForm::updateReminderConfig(int id, const QString &key, const QVariant &value)
{
    const ReminderEntry *found = m_reminders->find(id);
    if (!found)
        return;
    // The entry is copied, changed and replaced; an unknown id or key changes nothing.
    ReminderEntry e = *found;
    if (key == QStringLiteral("reminderDays"))
        e.reminderDays = value.toInt();
    else if (key == QStringLiteral("reminderTime"))
        e.reminderTime = value.toString();
    else if (key == QStringLiteral("reminderOrder"))
        e.reminderOrder = value.toInt();
    else if (key == QStringLiteral("notificationTypes"))
        e.notificationTypes = value.toStringList();
    else
        return;
    m_reminders->replace(e);
}

void EventForm::incrementReminderDays(int id)
{
    // Days stay between 0 and kDaysLimit.
    if (const ReminderEntry *e = m_reminders->find(id); e && e->reminderDays < kDaysLimit)
        updateReminderConfig(id, QStringLiteral("reminderDays"), e->reminderDays + 1);
}

void EventForm::decrementReminderDays(int id)
{
    if (const ReminderEntry *e = m_reminders->find(id); e && e->reminderDays > 0)
        updateReminderConfig(id, QStringLiteral("reminderDays"), e->reminderDays - 1);
}

void EventForm::toggleChannel(int id, const QString &channel)
{
    const ReminderEntry *e = m_reminders->find(id);
    if (!e)
        return;
    // An empty list counts as SMS, and removing the last channel puts SMS back, so at least one
    // channel remains: [sms] toggled on sms gives [sms] again.
    QStringList copy = e->notificationTypes.isEmpty() ? QStringList{kSms} : e->notificationTypes;
    if (copy.contains(channel)) {
        copy.removeAll(channel);
        if (copy.isEmpty())
            copy.append(kSms);
    } else {
        copy.append(channel);
    }
    updateReminderConfig(id, QStringLiteral("notificationTypes"), copy);
}

QVariantMap EventForm::timeOf(int id) const
{
    const ReminderEntry *e = m_reminders->find(id);
    if (!e)
        return {};
    // Expects hour:minute; fewer than two parts or a non-number, such as "9" or "ab:10", give an
    // empty map, and "09:00:30" gives 9 and 0.
    const QStringList parts = e->reminderTime.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return {};
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].toInt(&hourOk);
    const int minute = parts[1].toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return {};
    return {{QStringLiteral("hour"), hour}, {QStringLiteral("minute"), minute}};
}

void EventForm::setReminderTime(int id, int hour, int minute)
{
    // Zero-padded to two digits: 9 and 5 give "09:05".
    const QString text = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    updateReminderConfig(id, QStringLiteral("reminderTime"), text);
}

// ---- custom entries ----

void EventForm::addCustomField()
{
    m_customFields->append({m_customFields->nextId(), QString(), QString()});
}

void EventForm::removeCustomField(int id)
{
    m_customFields->removeId(id);
}

void EventForm::updateCustomField(int id, const QString &key, const QString &value)
{
    const CustomEntry *found = m_customFields->find(id);
    if (!found)
        return;
    CustomEntry e = *found;
    if (key == QStringLiteral("key"))
        e.key = value;
    else if (key == QStringLiteral("value"))
        e.value = value;
    else
        return;
    // The model is touched only when the entry really changed.
    if (!(e == *found))
        m_customFields->replace(e);
}

// ---- saving ----

void EventForm::setLoading(bool loading)
{
    m_state.setLoading(loading);
}

SavingScope::SavingScope(EventForm *form)
    : m_form(form)
{
    m_form->setLoading(true);
}

SavingScope::~SavingScope()
{
    // Loading is cleared when the scope ends, however the save leaves it.
    if (m_form)
        m_form->setLoading(false);
}

Json EventForm::saveBody(qint64 userId, bool update) const
{
    const Json null;
    // A date without a year sends a null year, and the other calendar's three fields are all null.
    const Json year = m_hasYear ? Json(m_date.year) : null;
    Json body = Json::object();
    body["title"] = toStd(m_title);
    body["description"] = m_description.isEmpty() ? null : Json(toStd(m_description));
    body["category"] = m_category;
    body["solarYear"] = m_lunar ? null : year;
    body["solarMonth"] = m_lunar ? null : Json(m_date.month);
    body["solarDay"] = m_lunar ? null : Json(m_date.day);
    body["lunarYear"] = m_lunar ? year : null;
    body["lunarMonth"] = m_lunar ? Json(m_date.month) : null;
    body["lunarDay"] = m_lunar ? Json(m_date.day) : null;
    // A custom repeat is sent as the type of its unit, so CUSTOM, 2, WEEKS goes out as WEEKLY with
    // interval 2; loading it back gives CUSTOM again because the interval is positive.
    body["repeatType"] = toStd(isCustomRepeat() ? typeOfUnit(m_repeatUnit) : m_repeatType);
    body["repeatInterval"] = m_repeatInterval;
    body["status"] = "ACTIVE";
    body["userId"] = userId;

    Json reminders = Json::array();
    for (const ReminderEntry &e : m_reminders->entries()) {
        const auto flag = [&e](const char *channel) { return e.notificationTypes.contains(QLatin1String(channel)) ? 1 : 0; };
        Json r = Json::object();
        r["reminderDays"] = e.reminderDays;
        r["reminderTime"] = toStd(e.reminderTime);
        r["reminderOrder"] = e.reminderOrder;
        r["sendEmail"] = flag("email");
        r["sendSms"] = flag("sms");
        r["sendVoice"] = flag("voice");
        r["sendWechat"] = flag("wechat");
        r["sendAppPush"] = 0;
        reminders.push_back(std::move(r));
    }
    body["reminderConfigs"] = std::move(reminders);

    Json customs = Json::array();
    for (const CustomEntry &e : m_customFields->entries()) {
        // Entries with an empty key or value are dropped, and dataOrder counts only kept ones:
        // (a,1), ("",2), (c,3) give orders 0 and 1.
        if (e.key.isEmpty() || e.value.isEmpty())
            continue;
        Json c = Json::object();
        c["dataKey"] = toStd(e.key);
        c["dataValue"] = toStd(e.value);
        c["dataOrder"] = customs.size();
        c["dataType"] = "text";
        if (update)
            c["isNew"] = true;
        customs.push_back(std::move(c));
    }
    body["customDataList"] = std::move(customs);
    // With update set, the body asks for the event's old custom entries to be removed in favour of
    // the ones sent.
    if (update)
        body["deleteOldCustomFields"] = true;
    return body;
}
