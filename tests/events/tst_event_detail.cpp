// The detail screen: its texts at a fixed clock as tables, and its two loads against the
// scripted peer (side by side, the newest records load wins, nothing after the screen closed).
#include "pinned_clock.h"
#include "console_capture.h"
#include "event_detail_screen.h"
#include "messages.h"
#include "screen_test_support.h"
#include "services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// A Sunday, mid-morning.
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 0));

// Parses JSON text into an Event through the same Json and Event parsing the app uses.
Event eventOf(const QByteArray &json)
{
    return Event::fromJson(Json::parse(json.toStdString()));
}

// Builds one reminder record as JSON. A null pointer becomes JSON null and a string becomes a
// quoted value, so rows can tell an absent summary or error from an empty one. The order defaults
// to 1.
QByteArray record(const char *status, const char *summary, const char *error, int order = 1)
{
    auto text = [](const char *v) { return v ? QByteArray("\"") + v + "\"" : QByteArray("null"); };
    return QByteArray(R"({"id":1,"eventId":9,"eventTitle":"t","reminderDate":"2025-06-14T09:00:00","reminderType":"SMS",)")
        + R"("reminderTypeText":"短信","status":")" + status + R"(","reminderDays":1,"reminderTime":"09:00","reminderOrder":)"
        + QByteArray::number(order) + R"(,"resultSummary":)" + text(summary) + R"(,"errorMessage":)" + text(error) + "}";
}

} // namespace

// The pinned clock fixes every date computation at kNow, a Sunday at 10:00. The scripted server is
// shared and cleared in init(), and each function creates its own session, which cleanup() drops.
class EventDetailTest : public QObject
{
    Q_OBJECT
    PinnedClock pin{kNow};

    // One instance serves all functions. init() resets it, so request handlers and held answers do
    // not carry over from one function to the next.
    ScriptedServer server;
    std::unique_ptr<TestSession> session;

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    void init()
    {
        server.reset();
        ConsoleCapture::clear();
    }

    void cleanup()
    {
        session.reset();
    }

    void counters_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("weeks");
        QTest::addColumn<QString>("months");
        QTest::addColumn<QString>("years");
        // Days divide evenly here: 14/7 = 2.00 weeks and 14/30 = 0.47 months.
        QTest::newRow("14 days past") << QByteArray(R"({"id":1,"solarYear":2025,"solarMonth":6,"solarDay":1})")
                                      << "已过去 14 天" << "已过去 2.00 周" << "已过去 0.47 个月" << "已过去 0.04 年";
        // 31 July at midnight is 45 days 14 hours after kNow. The part day is dropped, giving 45
        // days, 45/7 = 6.43 weeks and 45/30 = 1.50 months.
        QTest::newRow("45 days ahead, the fraction of today dropped")
            << QByteArray(R"({"id":1,"solarYear":2025,"solarMonth":7,"solarDay":31})") << "还有 45 天" << "还有 6.43 周"
            << "还有 1.50 个月" << "还有 0.13 年";
        QTest::newRow("passed over a year ago")
            << QByteArray(R"({"id":1,"solarYear":2024,"solarMonth":3,"solarDay":8})") << "已过去 464 天"
            << "已过去 66.29 周" << "已过去 15.47 个月" << "已过去 1.29 年";
        // 285 days is 9.50 months at 30 days a month. The year figure, 0.79, is not 285/365 =
        // 0.78.
        QTest::newRow("next spring: the day of the month does not count")
            << QByteArray(R"({"id":1,"solarYear":2026,"solarMonth":3,"solarDay":28})") << "还有 285 天"
            << "还有 40.71 周" << "还有 9.50 个月" << "还有 0.79 年";
        // Midnight today lies 10 hours before kNow, so it counts as passed, 0 days ago.
        QTest::newRow("today at midnight has passed") << QByteArray(R"({"id":1,"solarYear":2025,"solarMonth":6,"solarDay":15})")
                                                      << "已过去 0 天" << "已过去 0.00 周" << "已过去 0.00 个月"
                                                      << "已过去 0.04 年";
        // A date without a year is counted from 1 January 2025: 165 days before 15 June.
        QTest::newRow("without a year: 1 January") << QByteArray(R"({"id":1,"solarMonth":9,"solarDay":1})")
                                                   << "已过去 165 天" << "已过去 23.57 周" << "已过去 5.50 个月"
                                                   << "已过去 0.46 年";
        QTest::newRow("lunar with a year: its solar day")
            << QByteArray(R"({"id":1,"lunarYear":2025,"lunarMonth":5,"lunarDay":5})") << "已过去 15 天"
            << "已过去 2.14 周" << "已过去 0.50 个月" << "已过去 0.12 年";
        const QString invalid = QStringLiteral("日期无效");
        // An impossible lunar month gives the invalid-date text on all four counters.
        QTest::newRow("lunar month 13") << QByteArray(R"({"id":1,"lunarYear":2025,"lunarMonth":13,"lunarDay":30})")
                                        << invalid << invalid << invalid << invalid;
        // The 2^62 rows expect the invalid-date text for values far outside the int range.
        QTest::newRow("lunar month 2^62") << QByteArray(R"({"id":1,"lunarYear":2025,"lunarMonth":4611686018427387904,"lunarDay":1})")
                                          << invalid << invalid << invalid << invalid;
        QTest::newRow("lunar year 2^62") << QByteArray(R"({"id":1,"lunarYear":4611686018427387904,"lunarMonth":1,"lunarDay":1})")
                                         << invalid << invalid << invalid << invalid;
    }

    void counters()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, days);
        QFETCH(QString, weeks);
        QFETCH(QString, months);
        QFETCH(QString, years);
        const Event e = eventOf(json);
        QCOMPARE(EventDetailTexts::calculateDayCount(e, kNow), days);
        QCOMPARE(EventDetailTexts::calculateWeekCount(e, kNow), weeks);
        QCOMPARE(EventDetailTexts::calculateMonthCount(e, kNow), months);
        QCOMPARE(EventDetailTexts::calculateYearCount(e, kNow), years);
    }

    void counterRows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("labels");
        // The four counters run from years down to days.
        const QStringList four{"按年计时：", "按月计时：", "按周计时：", "按天计时："};
        QTest::newRow("no daysDisplayText") << QByteArray(R"({"id":1})") << four;
        // A server countdown text adds a leading row, which gives the 5 counter rows the other
        // tests expect.
        QTest::newRow("with daysDisplayText") << QByteArray(R"({"id":1,"daysDisplayText":"还有 3 天"})")
                                              << (QStringList{"常规计时："} + four);
    }

    void counterRows()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, labels);
        QStringList got;
        for (const DetailRow &row : EventDetailTexts::counterRows(eventOf(json), kNow))
            got << row.label;
        QCOMPARE(got, labels);
    }

    void nextReminder_data()
    {
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<QString>("text");
        // "Today" and "tomorrow" follow calendar dates, not 24-hour spans: 23:59 today and 00:01
        // tomorrow.
        QTest::newRow("today, late") << QDateTime(QDate(2025, 6, 15), QTime(23, 59)) << "2025-06-15 周日（今天）";
        QTest::newRow("tomorrow, early") << QDateTime(QDate(2025, 6, 16), QTime(0, 1)) << "2025-06-16 周一（明天）";
        QTest::newRow("3 days later") << QDateTime(QDate(2025, 6, 18), QTime(9, 0)) << "2025-06-18 周三（3天后）";
        QTest::newRow("2 days ago") << QDateTime(QDate(2025, 6, 13), QTime(9, 0)) << "2025-06-13 周五（2天前）";
        // 15 June to 31 December is 199 days, plus 4 gives 203.
        QTest::newRow("next year") << QDateTime(QDate(2026, 1, 4), QTime(9, 0)) << "2026-01-04 周日（203天后）";
    }

    void nextReminder()
    {
        QFETCH(QDateTime, next);
        QFETCH(QString, text);
        // Only kNow's date is passed, so the time of day never shifts a day count.
        QCOMPARE(EventDetailTexts::formatNextReminder(next, kNow.date()), text);
    }

    void mainCardLines_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("dateLine");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("created");
        // Without a year there is no weekday, and the date keeps a trailing space.
        QTest::newRow("solar without a year: no weekday") << QByteArray(R"({"id":1,"solarMonth":3,"solarDay":8})")
                                                          << "阳历 · 3月8日 " << "" << "";
        QTest::newRow("solar with a year") << QByteArray(R"({"id":1,"solarYear":2025,"solarMonth":3,"solarDay":8})")
                                           << "阳历 · 3月8日 2025年 · 星期六" << "" << "";
        // 2025 lunar 1-1 is 29 January 2025, a Wednesday.
        QTest::newRow("lunar with a year: the weekday of its solar day")
            << QByteArray(R"({"id":1,"lunarYear":2025,"lunarMonth":1,"lunarDay":1})") << "农历 · 正月初一 2025年 · 星期三" << ""
            << "";
        QTest::newRow("lunar without a year") << QByteArray(R"({"id":1,"lunarMonth":8,"lunarDay":15})") << "农历 · 八月十五 "
                                              << "" << "";
        // 2025's leap sixth month begins on 25 July 2025, a Friday: its 12th is 5 August, a Tuesday.
        QTest::newRow("leap month with a year") << QByteArray(R"({"id":1,"lunarYear":2025,"lunarMonth":-6,"lunarDay":12})")
                                                << "农历 · 闰六月十二 2025年 · 星期二" << "" << "";
        QTest::newRow("no such lunar date: no weekday") << QByteArray(R"({"id":1,"lunarYear":2025,"lunarMonth":13,"lunarDay":30})")
                                                        << "农历 · 日期无效" << "" << "";
        QTest::newRow("reminder and times")
            << QByteArray(R"({"id":1,"solarYear":2025,"solarMonth":3,"solarDay":8,"nextReminderDate":"2025-06-16T09:00:00",
                             "createdAt":"2025-01-02T03:04:05","updatedAt":"2025-01-02T03:04:05"})")
            << "阳历 · 3月8日 2025年 · 星期六" << "下次: 2025-06-16 周一（明天）" << "创建时间: 2025-01-02 03:04:05";
        // The expected 04:00 on 2 January assumes the test runs in a local zone eight hours ahead
        // of UTC.
        QTest::newRow("a UTC time in local time") << QByteArray(R"({"id":1,"createdAt":"2025-01-01T20:00:00Z"})")
                                                  << "2025年1月1日" << "" << "创建时间: 2025-01-02 04:00:00";
    }

    void mainCardLines()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, dateLine);
        QFETCH(QString, next);
        QFETCH(QString, created);
        EventDetailScreenState state;
        // setEvent alone fills these lines. No load is started and no server is involved.
        state.setEvent(eventOf(json));
        QCOMPARE(state.dateLine(), dateLine);
        QCOMPARE(state.nextReminderLine(), next);
        QCOMPARE(state.createdLine(), created);
    }

    // Lunar new years: 28 Jan 1960, 27 Jan 1990, 5 Feb 2000, 29 Jan 2025, 17 Feb 2026.
    void ageLine_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("line");
        const QByteArray wedding = R"({"id":1,"title":"结婚纪念日","category":1,"solarYear":2015,"solarMonth":10,"solarDay":1,
                                       "repeatType":"YEARLY"})";
        QTest::newRow("anniversary months ahead") << wedding << QDate(2025, 6, 15) << "将满 10 周年";
        // On the anniversary itself the text still says 10, and it says 11 only from the next day.
        // 2015 to 2025 gives 10.
        QTest::newRow("anniversary on its day") << wedding << QDate(2025, 10, 1) << "将满 10 周年";
        QTest::newRow("anniversary the day after") << wedding << QDate(2025, 10, 2) << "将满 11 周年";
        QTest::newRow("not yearly")
            << QByteArray(R"({"id":1,"title":"结婚","solarYear":2015,"solarMonth":10,"solarDay":1,"repeatType":"NONE"})")
            << QDate(2025, 6, 15) << "";
        QTest::newRow("yearly without a year")
            << QByteArray(R"({"id":1,"title":"妈妈生日","solarMonth":10,"solarDay":1,"repeatType":"YEARLY"})") << QDate(2025, 6, 15)
            << "";
        QTest::newRow("before the first anniversary")
            << QByteArray(R"({"id":1,"title":"宝宝生日","solarYear":2025,"solarMonth":10,"solarDay":1,"repeatType":"YEARLY"})")
            << QDate(2025, 6, 15) << "";
        // 2025 has no leap fourth month, so there is no date to count from and the line is empty.
        QTest::newRow("no such lunar date")
            << QByteArray(R"({"id":1,"title":"生日","lunarYear":2025,"lunarMonth":-4,"lunarDay":1,"repeatType":"YEARLY"})")
            << QDate(2025, 6, 15) << "";
        const QByteArray mother = R"({"id":1,"title":"妈妈生日","solarYear":1960,"solarMonth":3,"solarDay":8,
                                      "repeatType":"YEARLY"})";
        QTest::newRow("solar birthday, eve of the lunar new year") << mother << QDate(2025, 1, 28) << "65 周岁 · 虚岁 65";
        // The nominal (虚岁) age steps up on lunar new year's day, 29 January 2025: 65 the day
        // before, 66 that day.
        QTest::newRow("solar birthday, lunar new year's day") << mother << QDate(2025, 1, 29) << "65 周岁 · 虚岁 66";
        // 20 January 1990 falls before that year's lunar new year, 27 January. The birth therefore
        // counts in the lunar year that started in 1989, which gives 虚岁 37 rather than 36.
        QTest::newRow("born before the lunar new year of the solar year")
            << QByteArray(R"({"id":1,"title":"小明生日","solarYear":1990,"solarMonth":1,"solarDay":20,"repeatType":"YEARLY"})")
            << QDate(2025, 6, 15) << "36 周岁 · 虚岁 37";
        // Lunar 1988-12-20 fell on 27 Jan 1989; lunar 2025-12-20 falls on 7 Feb 2026.
        const QByteArray lunar = R"({"id":1,"title":"爸爸生日","lunarYear":1988,"lunarMonth":12,"lunarDay":20,
                                     "repeatType":"YEARLY"})";
        QTest::newRow("lunar birthday: lunar years, not solar ones") << lunar << QDate(2025, 6, 15) << "37 周岁 · 虚岁 38";
        // By 10 February 2026 the lunar birthday (7 February) has passed but the lunar new year
        // (17 February) has not, so only the full age has moved on.
        QTest::newRow("lunar birthday passed, lunar new year not yet") << lunar << QDate(2026, 2, 10) << "38 周岁 · 虚岁 38";
        QTest::newRow("lunar birthday after the lunar new year") << lunar << QDate(2026, 2, 17) << "38 周岁 · 虚岁 39";
        // Born in 2020's leap fourth month; 2025 has no leap fourth month, its fourth month's 10th is 7 May.
        const QByteArray leap = R"({"id":1,"title":"外孙生日","lunarYear":2020,"lunarMonth":-4,"lunarDay":10,
                                    "repeatType":"YEARLY"})";
        // Without a leap fourth month in 2025, the birthday falls on the ordinary fourth month's
        // 10th, 7 May. The age changes on either side of that day.
        QTest::newRow("leap-month birth, before this year's day") << leap << QDate(2025, 5, 1) << "5 周岁 · 虚岁 6";
        QTest::newRow("leap-month birth, after this year's day") << leap << QDate(2025, 6, 15) << "6 周岁 · 虚岁 6";
        const QByteArray leapDay = R"({"id":1,"title":"小李生日","solarYear":2000,"solarMonth":2,"solarDay":29,
                                       "repeatType":"YEARLY"})";
        // In a common year, 28 February is the day before the birthday is taken as reached. The
        // full age changes only after it.
        QTest::newRow("29 February, a common year's end of February") << leapDay << QDate(2025, 2, 28) << "25 周岁 · 虚岁 26";
        QTest::newRow("29 February, after it") << leapDay << QDate(2025, 3, 2) << "26 周岁 · 虚岁 26";
        QTest::newRow("29 February, a leap year") << leapDay << QDate(2028, 2, 29) << "28 周岁 · 虚岁 29";
    }

    void ageLine()
    {
        QFETCH(QByteArray, json);
        QFETCH(QDate, today);
        QFETCH(QString, line);
        QCOMPARE(EventDetailTexts::ageLine(eventOf(json), today), line);
    }

    void reminderConfigRow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("copied");
        QTest::newRow("a day ahead, sms and wechat")
            << QByteArray(R"({"reminderDays":1,"reminderTime":"09:00","reminderOrder":1,"sendSms":1,"sendWechat":1})")
            << "提醒1：" << "提前1天 09:00 （短信、微信）" << "提前1天 09:00 （短信、微信）";
        // reminderDays 0 reads as the same day. The shown value keeps a trailing space, while the
        // copied text is trimmed.
        QTest::newRow("no channel: no parentheses") << QByteArray(R"({"reminderDays":0,"reminderTime":"09:00","reminderOrder":2})")
                                                    << "提醒2：" << "当天 09:00 " << "当天 09:00";
        // Channels are always listed in a fixed order, SMS, email, voice, WeChat, whatever the
        // order of the JSON keys.
        QTest::newRow("all four in order")
            << QByteArray(R"({"reminderDays":3,"reminderTime":"20:00","sendSms":1,"sendEmail":1,"sendVoice":1,"sendWechat":1})")
            << "提醒0：" << "提前3天 20:00 （短信、邮件、电话、微信）" << "提前3天 20:00 （短信、邮件、电话、微信）";
        // Missing days, time and order become "当天", empty text and 0.
        QTest::newRow("nothing but absent values") << QByteArray(R"({})") << "提醒0：" << "当天  " << "当天";
        // Only a flag equal to 1 turns a channel on: 2 leaves it off.
        QTest::newRow("a flag of 2 is off") << QByteArray(R"({"reminderTime":"08:00","sendVoice":2})") << "提醒0："
                                            << "当天 08:00 " << "当天 08:00";
    }

    void reminderConfigRow()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, copied);
        const DetailRow row = EventDetailTexts::reminderConfigRow(ReminderConfig::fromJson(Json::parse(json.toStdString())));
        QCOMPARE(row.label, label);
        QCOMPARE(row.value, value);
        QCOMPARE(row.copyText, copied);
    }

    void customRow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("both") << QByteArray(R"({"dataKey":"礼物","dataValue":"围巾"})") << "礼物：" << "围巾";
        QTest::newRow("no key") << QByteArray(R"({"dataValue":"v"})") << "：" << "v";
        // A JSON null value shows as an empty string.
        QTest::newRow("no value") << QByteArray(R"({"dataKey":"k","dataValue":null})") << "k：" << "";
        // A numeric value is shown as its digits, so 31 becomes "31".
        QTest::newRow("a number") << QByteArray(R"({"dataKey":"鞋码","dataValue":31})") << "鞋码：" << "31";
    }

    void customRow()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(QString, value);
        const DetailRow row = EventDetailTexts::customDataRow(Json::parse(json.toStdString()));
        QCOMPARE(row.label, label);
        QCOMPARE(row.value, value);
        QCOMPARE(row.copyText, value);
    }

    void recordRow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hasDetail");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("order");
        QTest::newRow("sent with a summary") << record("SENT", "发送成功", nullptr) << "成功" << true << "发送成功" << "第1次提醒";
        QTest::newRow("submitted, summary wins") << record("SUBMITTED", "已提交", nullptr) << "发送中" << true << "已提交"
                                                 << "第1次提醒";
        // A submitted record with no summary shows a fixed waiting text instead of nothing.
        QTest::newRow("submitted, no summary") << record("SUBMITTED", nullptr, nullptr) << "发送中" << true
                                               << "已提交运营商，等待送达回执" << "第1次提醒";
        QTest::newRow("failed with an error") << record("FAILED", nullptr, "用户未接听") << "失败" << true << "用户未接听"
                                              << "第1次提醒";
        // An unknown status counts as failed. Empty summary and error give no detail, and order 0
        // gives no order text.
        QTest::newRow("unknown status, nothing to say") << record("BOUNCED", "", "", 0) << "失败" << false << "" << "";
        QTest::newRow("sent, no summary") << record("SENT", nullptr, nullptr, 2) << "成功" << false << "" << "第2次提醒";
    }

    void recordRow()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, status);
        QFETCH(bool, hasDetail);
        QFETCH(QString, detail);
        QFETCH(QString, order);
        const ReminderRecordRow row = ReminderRecordRow::fromRecord(ReminderRecord::fromJson(Json::parse(json.toStdString())));
        // The headline joins reminderDate, trimmed to minutes, with reminderTypeText.
        QCOMPARE(row.headline, QStringLiteral("2025-06-14 09:00 · 短信"));
        QCOMPARE(row.statusText, status);
        QCOMPARE(row.hasDetail, hasDetail);
        if (hasDetail)
            QCOMPARE(row.detailText, detail);
        QCOMPARE(row.footText, QStringLiteral("提前1天 09:00"));
        QCOMPARE(row.orderText, order);
        QCOMPARE(row.statusBackground.rgb(), row.statusColor.rgb());
        // The status background has the status colour's RGB at 12% alpha.
        QCOMPARE(qRound(row.statusBackground.alphaF() * 100), 12);
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << QDateTime(QDate(2025, 3, 8), QTime(9, 5, 3)) << "2025-03-08 09:05:03";
        QTest::newRow("two digits") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << "2025-12-31 23:59:59";
        // Years before 1000 are not zero-padded to four digits.
        QTest::newRow("early year unpadded") << QDateTime(QDate(999, 1, 1), QTime(0, 0)) << "999-01-01 00:00:00";
    }

    void formatDateTime()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(EventDetailTexts::formatDateTime(moment), text);
    }

    // The record load and the event fetch start together; each settles on its own.
    void opensWithBothLoadsSideBySide()
    {
        session = std::make_unique<TestSession>(server);
        signInThrough(server);
        // Held answers stay unsent until release() is called, which lets the test choose the order
        // in which the two loads settle.
        server.on("GET", "/api/event/get/9", [](const RecordedRequest &) {
            return ScriptedResponse::held(200, R"({"id":9,"title":"新标题","daysDisplayText":"还有 1 天"})");
        });
        server.on("GET", "/api/event/9/reminder-records", [](const RecordedRequest &) {
            return ScriptedResponse::held(200, "[" + record("SENT", "发送成功", nullptr) + "]");
        });
        EventDetailScreenState state;
        state.setEvent(eventOf(R"({"id":9,"title":"旧标题"})"));
        state.start();
        // Two held requests at once show that both loads are in flight side by side.
        QTRY_COMPARE(server.heldCount(), 2);
        QVERIFY(state.records()->loading());
        QCOMPARE(state.title(), QStringLiteral("旧标题"));
        // The count text stays empty until the records arrive.
        QCOMPARE(state.recordCountText(), QString());

        QList<QByteArray> heldPaths;
        for (const RecordedRequest &r : server.requests()) {
            if (r.path.startsWith("/api/event/"))
                heldPaths << r.path;
        }
        // The indices of the held answers are assumed to follow the order of the /api/event/
        // requests, which are the only held requests here. The records answer is therefore at 1 -
        // eventAnswer.
        const int eventAnswer = int(heldPaths.indexOf("/api/event/get/9"));
        server.release(eventAnswer);
        QTRY_COMPARE(state.title(), QStringLiteral("新标题"));
        QVERIFY(state.records()->loading());
        // The refreshed event brings a server countdown text, which adds the fifth counter row.
        QCOMPARE(state.counterRows().size(), 5);
        server.release(1 - eventAnswer);
        QTRY_VERIFY(state.records()->done());
        QCOMPARE(state.recordCountText(), QStringLiteral("1 条"));
        QCOMPARE(state.recordRows().at(0).value<ReminderRecordRow>().detailText, QStringLiteral("发送成功"));
    }

    void failuresAndTheNewestRecordsLoad()
    {
        session = std::make_unique<TestSession>(server);
        signInThrough(server);
        ScreenScripts::answer(server, "GET", "/api/event/get/9", 500, "{}");
        // A shared counter, captured by value, survives with the handler and numbers each records
        // request.
        auto calls = std::make_shared<int>(0);
        server.on("GET", "/api/event/9/reminder-records", [calls](const RecordedRequest &) {
            switch (++*calls) {
            case 1:
                return ScriptedResponse::json(500, "{}");
            case 2: // overtaken by the third
                return ScriptedResponse::held(500, "{}");
            case 3:
                return ScriptedResponse::held(200, "[]");
            default:
                return ScriptedResponse::json(200, "[]");
            }
        });
        EventDetailScreenState state;
        state.setEvent(eventOf(R"({"id":9,"title":"原样"})"));
        state.start();
        QTRY_VERIFY(state.records()->failed());
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("Error refreshing event: ")));
        // The failed event refresh is only logged. The title passed to setEvent stays.
        QCOMPARE(state.title(), QStringLiteral("原样")); // a failed fetch changes nothing

        state.loadRecords(); // "重新加载"
        state.loadRecords(); // "刷新" while it runs
        // The second and third records requests are held together. Releasing index 1 answers the
        // newer one first.
        QTRY_COMPARE(server.heldCount(), 2);
        server.release(1);
        QTRY_VERIFY(state.records()->done());
        QCOMPARE(state.recordRows().size(), 0);
        // Zero records give an empty count text, not "0 条".
        QCOMPARE(state.recordCountText(), QString());
        server.release(0); // the older load's failure comes last and changes nothing
        // Two logged errors, one from the first load and one from the late, older load, while the
        // state stays as the newest load left it.
        QTRY_COMPARE(ConsoleCapture::count(QStringLiteral("Error loading event reminder records")), 2);
        // Lets any queued handling of the late answer run before the state is checked again.
        QCoreApplication::processEvents();
        QVERIFY(state.records()->done());
        QCOMPARE(state.recordRows().size(), 0);
    }

    void lateAnswersAfterTheScreenClosedChangeNothing()
    {
        session = std::make_unique<TestSession>(server);
        signInThrough(server);
        server.on("GET", "/api/event/get/9", [](const RecordedRequest &) {
            return ScriptedResponse::held(200, R"({"id":9,"title":"迟到"})");
        });
        server.on("GET", "/api/event/9/reminder-records", [](const RecordedRequest &) {
            return ScriptedResponse::held(200, "[]");
        });
        auto state = std::make_unique<EventDetailScreenState>();
        state->setEvent(eventOf(R"({"id":9})"));
        state->start();
        QTRY_COMPARE(server.heldCount(), 2);
        // Destroys the screen state while both answers are still held, then releases them.
        state.reset();
        server.release(0);
        server.release(1);
        // The late title in the captured console output shows the answer did arrive. The function
        // passes only if its handling leaves the destroyed state alone.
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("迟到")));
        QCoreApplication::processEvents();
    }

    void copyPutsTheTextOnTheClipboard()
    {
        session = std::make_unique<TestSession>(server);
        EventDetailScreenState state;
        // Watches the global message signal to check the confirmation toast.
        QSignalSpy shown(&Services::messages(), &Messages::shown);
        state.copyToClipboard(QStringLiteral("提前1天 09:00 （短信、微信）"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("提前1天 09:00 （短信、微信）"));
        QCOMPARE(shown.size(), 1);
        // The arguments are, in order, the text, the colour, a duration of 2000 and a flag set to
        // true.
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("复制成功"));
        QCOMPARE(shown.at(0).at(1).value<QColor>(), Messages::kSuccess);
        QCOMPARE(shown.at(0).at(2).toInt(), 2000);
        QCOMPARE(shown.at(0).at(3).toBool(), true);
    }
};

// A GUI application object is needed here, since the clipboard test uses
// QGuiApplication::clipboard().
QTEST_MAIN(EventDetailTest)
#include "tst_event_detail.moc"
