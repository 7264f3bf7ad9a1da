// Demo account: enough varied data that every screen of the client has something real to show.
#include "accounts.h"
#include "app.h"
#include "event_store.h"
#include "security.h"
#include "lunar_table.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

namespace mirelune {

namespace {

// An event's date as stored: lunar or solar, with or without a year.
struct When {
    bool lunar = false;
    // An empty year means the event has no year. Months may be negative, as lunarFixed(-6, 12)
    // shows, and lunarSince and lunarYearless store only the absolute month.
    std::optional<int> year;
    int month = 1, day = 1;
};

// One demo event. status defaults to ACTIVE, and an empty description string is left unset when
// the event is inserted.
struct Demo {
    const char *title;
    int category;
    const char *tag;
    When when;
    cal::Repeat repeat;
    int interval;
    const char *description;
    // reminder: days ahead, time, channels "s" sms "v" voice "w" wechat "e" email
    std::vector<std::tuple<int, const char *, const char *>> reminders;
    // Name/value pairs, stored as text custom fields in list order.
    std::vector<std::pair<const char *, const char *>> customs;
    const char *status = "ACTIVE";
};

// Channel letters can appear in any order and combination: "sv" turns on SMS and voice and leaves
// wechat and email off. Any other letter is ignored.
ReminderInput reminder(int days, const char *time, const std::string &ch, int order) {
    ReminderInput r;
    r.days = days;
    r.time = time;
    r.order = order;
    r.sms = ch.find('s') != std::string::npos;
    r.voice = ch.find('v') != std::string::npos;
    r.wechat = ch.find('w') != std::string::npos;
    r.email = ch.find('e') != std::string::npos;
    return r;
}

// Deliveries of the last weeks, fired from the account's own SMS and voice reminders the way the
// dispatcher would have, so both notification logs run to several pages.
void seedRecentDeliveries(Connection &c, int64_t userId, const std::string &phone, int64_t now) {
    // Only fire times within the last 21 days (1,814,400 seconds) are replayed.
    constexpr int64_t kWindow = 21 * 86400;
    struct Due {
        int64_t at;
        int64_t configId;
        int days, ord;
        std::string time;
        std::string channel;
        EventRow event;
    };
    std::vector<Due> due;
    {
        auto s = c.prepare(std::string("SELECT rc.id, rc.days, rc.time, rc.ord, rc.send_sms, rc.send_voice, ") +
                           "e.id, e.user_id, e.title, e.description, e.category, e.tag, e.lunar, e.year, e.month, "
                           "e.day, e.repeat_type, e.repeat_interval, e.status, e.created_at, e.updated_at "
                           "FROM reminder_configs rc JOIN events e ON e.id=rc.event_id "
                           "WHERE e.user_id=? AND e.status='ACTIVE' AND (rc.send_sms=1 OR rc.send_voice=1) "
                           "ORDER BY rc.id");
        s.bind(userId);
        while (s.step()) {
            // The event columns start at index 6 of the SELECT, which is where readEventRow is
            // told to begin.
            const EventRow e = readEventRow(s, 6);
            const int sec = cal::parseTimeOfDay(s.text(2));
            // A reminder whose time does not parse is skipped.
            if (sec < 0) continue;
            int64_t t = now - kWindow;
            // Walks successive fire times from 21 days ago up to now, with at most 64 steps per
            // reminder.
            for (int guard = 0; guard < 64; ++guard) {
                const auto next = cal::nextFireAfter(e.rule(), s.i32(1), sec, t);
                // Stops when the rule has no further fire time or the next one is still in the
                // future.
                if (!next || *next > now) break;
                t = *next;
                for (const char *ch : {"SMS", "VOICE"}) {
                    // Columns 4 and 5 are send_sms and send_voice. A reminder with both flags
                    // yields two deliveries at the same moment.
                    const bool on = std::string(ch) == "SMS" ? s.i32(4) != 0 : s.i32(5) != 0;
                    if (on) due.push_back({t, s.i64(0), s.i32(1), s.i32(3), s.text(2), ch, e});
                }
            }
        }
    }
    // Sorted oldest first, so the every-seventh failure count runs in time order across all
    // events.
    std::sort(due.begin(), due.end(), [](const Due &a, const Due &b) { return a.at < b.at; });
    int n = 0;
    for (const auto &d : due) {
        const bool sms = d.channel == "SMS";
        // Receipts of the last hours are still outstanding; now and then a delivery fails.
        std::string status = "SENT";
        std::optional<std::string> err;
        // Deliveries under 6 hours old stay SUBMITTED and do not advance the counter. Among the
        // older ones, the 7th, 14th, 21st and so on fail.
        if (now - d.at < 6 * 3600)
            status = "SUBMITTED";
        else if (++n % 7 == 0) {
            status = "FAILED";
            err = sms ? "号码暂时无法接通" : "用户未接听";
        }
        // err is set exactly when status is FAILED, so *err is read only in that case.
        const std::string summary =
            status == "SENT" ? "发送成功" : status == "SUBMITTED" ? "已提交，等待回执" : "发送失败: " + *err;
        // Failures carry no result. Other deliveries get the fixed SMS or voice result text.
        const std::optional<std::string> result =
            status == "FAILED" ? std::nullopt : std::optional<std::string>(sms ? "短信已送达" : "已提交运营商");
        // Both timestamps are the fire time, so each record appears to have been written when it
        // fell due.
        c.prepare("INSERT INTO reminder_records(user_id, event_id, event_title, reminder_at, channel, status, config_id, "
                  "days, time, ord, result, error_message, summary, created_at, updated_at) "
                  "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .bind(userId).bind(d.event.id).bind(d.event.title).bind(d.at).bind(d.channel).bind(status)
            .bind(d.configId).bind(d.days).bind(d.time).bind(d.ord).bind(result).bind(err).bind(summary)
            .bind(d.at).bind(d.at)
            .exec();
        // The usage row links back to the delivery just inserted through this id.
        const int64_t recordId = c.lastInsertId();
        c.prepare("INSERT INTO usage_records(user_id, type, phone, event_id, reminder_record_id, event_title, "
                  "status, error_message, created_at) VALUES(?,?,?,?,?,?,?,?,?)")
            .bind(userId).bind(d.channel).bind(phone).bind(d.event.id).bind(recordId).bind(d.event.title)
            .bind(status).bind(err).bind(d.at)
            .exec();
    }
}

// Dates are placed relative to the day of seeding, so the demo's countdowns, counters and
// calendar marks look alike whenever it is created.
class Dates {
public:
    // today_ is the local day number that every offset counts from.
    explicit Dates(int todayJd) : today_(todayJd) {}

    int today() const { return today_; }
    // A day of the current month near today + offset (the calendar's first view must show it).
    int inThisMonth(int offset) const {
        // Clamps the day into today's month: on the 28th of a 30-day month, an offset of 5 gives
        // the 30th, and an offset of -40 gives the 1st.
        const cal::Ymd t = cal::civilFromJd(today_);
        const int first = cal::jdFromCivil(t.y, t.m, 1);
        const int last = first + cal::daysInMonth(t.y, t.m) - 1;
        return std::clamp(today_ + offset, first, last);
    }

    // A dated solar event on today + offset, carrying that day's own year.
    When solar(int offset) const {
        const cal::Ymd d = cal::civilFromJd(today_ + offset);
        return {false, d.y, d.m, d.d};
    }
    // The month and day of today + offset in an earlier year (29 February becomes the 28th).
    When solarSince(int year, int offset) const {
        const cal::Ymd d = cal::civilFromJd(today_ + offset);
        // Only 29 February can be shortened, to the 28th, when the earlier year has no such day.
        return {false, year, d.m, std::min(d.d, cal::daysInMonth(year, d.m))};
    }
    When solarYearless(int offset) const {
        const cal::Ymd d = cal::civilFromJd(today_ + offset);
        return {false, std::nullopt, d.m, d.d};
    }

    // Keeps the lunar year, month and day exactly as the table gives them for that solar day.
    When lunarOn(int jd) const {
        const auto l = lunar_table::fromJulianDay(jd);
        return {true, l->year, l->month, l->day};
    }
    // The lunar month and day of a solar day, kept in an earlier lunar year: an ordinary month,
    // and a day that exists in it.
    When lunarSince(int year, int jd) const {
        const auto l = lunar_table::fromJulianDay(jd);
        const int month = std::abs(l->month);
        const auto m = lunar_table::findMonth(year, month);
        // When the table has no such month in that year, 29 is used as the cap, so a day 30
        // becomes 29.
        return {true, year, month, std::min(l->day, m ? m->days : 29)};
    }
    // Drops the year and the sign of the month, so the event falls on the ordinary month each
    // year.
    When lunarYearless(int jd) const {
        const auto l = lunar_table::fromJulianDay(jd);
        return {true, std::nullopt, std::abs(l->month), l->day};
    }

private:
    int today_;
};

// A yearless lunar date given directly, for cases where the month and day themselves matter, such
// as month -6 or day 30 of month 12.
When lunarFixed(int month, int day) { return {true, std::nullopt, month, day}; }

} // namespace

// Rehashes and stores the given password only when the stored hash no longer matches it, then
// invalidates sessions. It returns false when the phone has no account or the password already
// matches.
bool restoreDemoPassword(App &app, const std::string &phone, const std::string &password) {
    auto c = app.db().acquire();
    std::string hash;
    {
        auto s = c->prepare("SELECT password_hash FROM users WHERE phone=?");
        s.bind(phone);
        if (!s.step()) return false;
        hash = s.text(0);
    }
    // This may wait for a hash slot. The same turn covers both the check and the new hash.
    const auto turn = security::HashTurn::wait();
    if (security::verifyPassword(turn, hash, password)) return false;
    // Sessions are invalidated only after the new hash has been stored.
    AccountStore(*c).resetPassword(phone, security::hashPassword(turn, password), app.clock().now());
    app.sessions().invalidateAll();
    return true;
}

// Creates the demo account once. It returns false without writing anything when the phone is
// already used as a phone or a username.
bool seedDemo(App &app, const std::string &phone, const std::string &password) {
    using R = cal::Repeat;
    auto c = app.db().acquire();
    {
        // The phone is checked against username as well, because the account is inserted with the
        // phone as its username.
        auto s = c->prepare("SELECT 1 FROM users WHERE phone=? OR username=?");
        s.bind(phone).bind(phone);
        if (s.step()) return false;
    }
    const int64_t now = app.clock().now();
    // All dates are placed relative to the clock's local day at seeding time.
    const Dates at(cal::toLocal(now).jd);
    const int t = at.today();
    // 25 events in the list (10, 10, 5 a page) and two daily ones that only the calendar shows.
    const std::vector<Demo> demos = {
        {"妈妈生日", 1, "家人", at.lunarYearless(at.inThisMonth(5)), R::Yearly, 0, "妈妈的农历生日，记得订蛋糕",
         {{3, "09:00", "s"}, {0, "08:00", "sv"}}, {{"礼物", "羊绒围巾"}, {"蛋糕店电话", "021-5555-0101"}}},
        {"爸爸生日", 1, "家人", at.lunarSince(1962, t + 40), R::Yearly, 0, "", {{1, "20:00", "s"}}, {{"爱好", "钓鱼、象棋"}}},
        {"结婚纪念日", 1, "", at.solarSince(2015, 20), R::Yearly, 0, "第一次见面的那家餐厅",
         {{7, "10:00", "w"}, {0, "08:30", "sv"}}, {{"餐厅", "梧桐里西餐厅"}}},
        {"女儿生日", 1, "家人", at.solarSince(2018, 75), R::Yearly, 0, "", {{2, "19:00", "se"}},
         {{"鞋码", "31"}, {"衣服尺码", "130"}}},
        {"外婆忌日", 1, "", at.lunarSince(2009, t - 30), R::Yearly, 0, "清明和忌日都回老家", {{1, "09:00", "s"}}, {}},
        {"爷爷生日（闰月）", 1, "家人", lunarFixed(-6, 12), R::Yearly, 0, "闰六月出生，无闰月的年份按六月过",
         {{0, "09:00", "s"}}, {}},
        {"恋爱纪念日", 1, "", at.solarYearless(10), R::None, 0, "", {{0, "09:00", "w"}}, {}},
        {"除夕", 1, "", lunarFixed(12, 30), R::Yearly, 0, "腊月小月时为二十九", {{1, "10:00", "s"}}, {}},
        {"项目周报", 2, "", at.solar(-3), R::Weekly, 0, "每周按时提交", {{0, "15:00", "e"}}, {{"收件人", "项目组"}}},
        {"季度述职", 2, "", at.solar(-62), R::Monthly, 3, "每三个月一次", {{5, "09:30", "e"}}, {}},
        {"劳动合同续签", 2, "", at.solar(200), R::None, 0, "提前一个月和人事确认", {{30, "10:00", "se"}, {7, "10:00", "s"}},
         {{"人事联系人", "王老师"}}},
        {"职称考试报名", 2, "考试", at.solar(-14), R::None, 0, "带好身份证和学历证明", {{10, "09:00", "s"}}, {}},
        {"交房租", 3, "", at.solar(-27), R::Monthly, 0, "转给房东", {{2, "20:00", "s"}},
         {{"房东", "李先生"}, {"金额", "4200 元"}}},
        {"信用卡还款", 3, "", at.solar(8), R::Monthly, 0, "", {{3, "09:00", "sw"}}, {}},
        {"车辆年检", 3, "", at.solar(100), R::Yearly, 2, "每两年一次", {{15, "09:00", "s"}}, {{"车牌", "沪A·12345"}}},
        {"浇花", 3, "", at.solar(-10), R::Daily, 3, "每三天浇一次绿萝", {{0, "08:00", "w"}}, {}},
        {"倒垃圾", 3, "", at.solar(-30), R::Daily, 0, "", {{0, "21:00", "w"}}, {}},
        {"燃气费缴纳", 3, "", at.solar(-2), R::None, 0, "已经交过了", {}, {}, "COMPLETED"},
        {"年度体检", 4, "体检", at.solar(45), R::Yearly, 0, "空腹前往", {{1, "20:00", "s"}, {0, "07:00", "v"}},
         {{"医院", "市第一人民医院"}}},
        {"降压药", 4, "", at.solar(-100), R::Daily, 0, "早饭后一片", {{0, "08:00", "sv"}}, {}},
        {"牙齿检查", 4, "", at.solar(25), R::Monthly, 6, "每半年洗一次牙", {{3, "10:00", "s"}}, {}},
        {"英语打卡", 5, "", at.solar(-6), R::Weekly, 0, "背单词三十个", {{0, "07:30", "w"}}, {}},
        {"读书会", 5, "", at.solar(4), R::Weekly, 2, "隔周一次，地点在社区图书馆二楼阅览室，带上正在读的书和笔记，"
                                                      "轮到自己时分享十分钟",
         {{1, "19:00", "w"}}, {{"地点", "社区图书馆"}}},
        {"同学聚会", 6, "聚会", at.solar(150), R::None, 0, "高中毕业二十周年", {{7, "12:00", "sw"}}, {{"组织人", "班长"}}},
        {"姐姐生日", 6, "", at.lunarYearless(t + 90), R::Yearly, 0, "", {{1, "09:00", "s"}}, {}},
        {"给父母打电话", 6, "", at.solar(-1), R::Weekly, 0, "每周固定一天晚上", {{0, "20:00", "v"}}, {}},
        {"好友婚礼", 6, "", at.lunarOn(t + 120), R::None, 0, "准备份子钱", {{3, "10:00", "sw"}}, {{"酒店", "锦江饭店"}}},
    };

    // The password is hashed before the transaction opens, so waiting for a slot and hashing
    // happen outside it. The temporary turn is released at the end of this statement.
    const std::string hash = security::hashPassword(security::HashTurn::wait(), password);
    // The account, its events, reminders and deliveries are all written under this one transaction
    // and committed together at the end.
    Tx tx(*c);
    // Administrators named on the command line are marked before the seed runs: mark this one too.
    bool admin = false;
    // admin becomes true when the phone matches any configured administrator phone.
    for (const auto &p : app.config().adminPhones) admin = admin || p == phone;
    c->prepare("INSERT INTO users(username, phone, email, password_hash, is_admin, created_at, updated_at) "
               "VALUES(?,?,?,?,?,?,?)")
        .bind(phone).bind(phone).bind("demo@mirelune.example").bind(hash).bind(admin).bind(now).bind(now)
        .exec();
    const int64_t userId = c->lastInsertId();
    // Maps each title to its new event id. Titles in demos are distinct, so the past deliveries
    // below can find their event by title.
    std::map<std::string, int64_t> created;
    for (const auto &d : demos) {
        EventInput in;
        in.title = d.title;
        // An empty description stays unset rather than being stored as empty text.
        if (*d.description) in.description = d.description;
        in.category = d.category;
        in.tag = d.tag;
        in.lunar = d.when.lunar;
        in.year = d.when.year;
        in.month = d.when.month;
        in.day = d.when.day;
        in.repeat = d.repeat;
        in.interval = d.interval;
        in.status = d.status;
        int order = 0;
        // Reminder order starts at 1 and custom field positions start at 0.
        for (const auto &[days, time, ch] : d.reminders) in.reminders.push_back(reminder(days, time, ch, ++order));
        int pos = 0;
        for (const auto &[k, v] : d.customs) in.customs.push_back(CustomInput{std::nullopt, k, v, pos++, "text"});
        created[d.title] = insertEvent(*c, userId, in, now);
    }

    // Past deliveries, as the dispatcher would have written them.
    struct Past {
        const char *title;
        const char *channel;
        const char *status;
        const char *error;
        int daysAgo;
    };
    const Past past[] = {
        {"妈妈生日", "SMS", "SENT", nullptr, 360},      {"妈妈生日", "VOICE", "SUBMITTED", nullptr, 357},
        {"结婚纪念日", "WECHAT", "SENT", nullptr, 352}, {"结婚纪念日", "SMS", "SENT", nullptr, 345},
        {"结婚纪念日", "VOICE", "FAILED", "用户未接听", 345}, {"女儿生日", "EMAIL", "SENT", nullptr, 292},
        {"交房租", "SMS", "SENT", nullptr, 29},         {"交房租", "SMS", "SENT", nullptr, 60},
        {"信用卡还款", "SMS", "FAILED", "号码暂时无法接通", 26}, {"信用卡还款", "WECHAT", "SENT", nullptr, 26},
        {"年度体检", "SMS", "SENT", nullptr, 321},      {"年度体检", "VOICE", "SENT", nullptr, 320},
        {"降压药", "VOICE", "SENT", nullptr, 1},        {"降压药", "SMS", "SENT", nullptr, 1},
        {"降压药", "SMS", "SUBMITTED", nullptr, 0},     {"给父母打电话", "VOICE", "SUBMITTED", nullptr, 1},
        {"职称考试报名", "SMS", "SENT", nullptr, 24},
    };
    static const std::map<std::string, const char *> kResult = {
        {"SMS", "短信已送达"}, {"VOICE", "已提交运营商"}, {"EMAIL", "邮件已发送"}, {"WECHAT", "消息已推送"}};
    for (const auto &p : past) {
        const std::string title = p.title;
        // at() throws when a title is not among the demo events, which ends the seed before
        // commit.
        const int64_t eventId = created.at(title);
        // daysAgo counts back from now and one more hour is taken off, so daysAgo 0 means an hour
        // ago.
        const int64_t at = now - int64_t(p.daysAgo) * 86400 - 3600;
        const std::string status = p.status;
        std::optional<int64_t> configId;
        int days = 0, ord = 1;
        std::string time = "09:00";
        {
            // Each past delivery takes the event's first reminder by ord. Without one, the record
            // gets no config id and the defaults of 0 days, 09:00 and order 1.
            auto s = c->prepare("SELECT id, days, time, ord FROM reminder_configs WHERE event_id=? ORDER BY ord LIMIT 1");
            s.bind(eventId);
            if (s.step()) {
                configId = s.i64(0);
                days = s.i32(1);
                time = s.text(2);
                ord = s.i32(3);
            }
        }
        const std::optional<std::string> err = p.error ? std::optional<std::string>(p.error) : std::nullopt;
        // Every FAILED entry in past has an error text, so *err is set whenever it is read.
        const std::string summary = status == "SENT" ? "发送成功" : status == "SUBMITTED" ? "已提交，等待回执" : "发送失败: " + *err;
        c->prepare("INSERT INTO reminder_records(user_id, event_id, event_title, reminder_at, channel, status, config_id, "
                   "days, time, ord, result, error_message, summary, created_at, updated_at) "
                   "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .bind(userId).bind(eventId).bind(title).bind(at).bind(p.channel).bind(status).bind(configId).bind(days)
            .bind(time).bind(ord)
            .bind(status == "FAILED" ? std::optional<std::string>() : std::optional<std::string>(kResult.at(p.channel)))
            .bind(err).bind(summary).bind(at).bind(at)
            .exec();
        const int64_t recordId = c->lastInsertId();
        // Only SMS and VOICE deliveries are counted as usage; email and wechat ones get a delivery
        // record only.
        if (std::string(p.channel) == "SMS" || std::string(p.channel) == "VOICE")
            c->prepare("INSERT INTO usage_records(user_id, type, phone, event_id, reminder_record_id, event_title, "
                       "status, error_message, created_at) VALUES(?,?,?,?,?,?,?,?,?)")
                .bind(userId).bind(p.channel).bind(phone).bind(eventId).bind(recordId).bind(title).bind(status)
                .bind(err).bind(at)
                .exec();
    }
    // Recent deliveries are added in the same transaction, after the events and reminder configs
    // exist, because seedRecentDeliveries reads them back.
    seedRecentDeliveries(*c, userId, phone, now);
    tx.commit();
    return true;
}

} // namespace mirelune
