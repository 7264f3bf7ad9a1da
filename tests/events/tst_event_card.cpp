// The texts and colours of an event card, computed from the event.
#include "event_card.h"
#include "pinned_clock.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QTest>

namespace {

// 15 June 2025 at 10:00, pinned as the clock for every test. The countdown rows below measure from
// this moment: for example, 21 June at midnight is 5 days 14 hours away and shows 5 days.
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 0));

// Goes from JSON text to an Event to a card, so each row checks the parsing and the card building
// together.
EventCardData cardOf(const char *json)
{
    return EventCardData::fromEvent(Event::fromJson(Json::parse(json)));
}

} // namespace

// PinnedClock lives as a member and is set up with the test object, before any test slot runs.
class TestEventCard : public QObject
{
    Q_OBJECT

    PinnedClock pin{kNow};

private slots:
    void countdown_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        // The server's text is shown even though the date, 20 June, would give a different count.
        QTest::newRow("backend text wins") << R"({"id":1,"daysDisplayText":"已过去 3 天","solarYear":2025,"solarMonth":6,"solarDay":20})"
                                           << "已过去 3 天";
        QTest::newRow("five whole days ahead") << R"({"id":1,"solarYear":2025,"solarMonth":6,"solarDay":21})" << "还有 5 天";
        // 16 June at midnight is 14 hours after kNow. Whole days are counted, so the text says 0
        // days.
        QTest::newRow("tomorrow at midnight is 0 days") << R"({"id":1,"solarYear":2025,"solarMonth":6,"solarDay":16})"
                                                        << "还有 0 天";
        // A past date gives 0, never a negative count.
        QTest::newRow("passed counts as 0") << R"({"id":1,"solarYear":2025,"solarMonth":6,"solarDay":1})" << "还有 0 天";
        QTest::newRow("empty backend text kept") << R"({"id":1,"daysDisplayText":""})" << "";
    }

    void countdown()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(cardOf(json.toUtf8().constData()).countdownText, text);
    }

    void labelPill_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("lightColor");
        // The light colour is the category colour with alpha 0x20, so "#ff6a6b" becomes
        // "#20ff6a6b".
        QTest::newRow("tag in the category colour") << R"({"id":1,"tag":"家人","category":1})" << "家人" << "#ff6a6b"
                                                   << "#20ff6a6b";
        QTest::newRow("empty tag, category 4") << R"({"id":1,"tag":"","category":4})" << "健康管理" << "#5ac8fb"
                                               << "#205ac8fb";
        // Without a listed category, the colours fall back to grey and an opaque light colour.
        QTest::newRow("no tag, no category") << R"({"id":1})" << "未分类" << "#666666" << "#e9ecef";
        QTest::newRow("unlisted category") << R"({"id":1,"category":9})" << "未分类" << "#666666" << "#e9ecef";
        // A tag alone sets the label text, but the colours still follow the category, which here
        // is missing.
        QTest::newRow("tag without category") << R"({"id":1,"tag":"x"})" << "x" << "#666666" << "#e9ecef";
    }

    void labelPill()
    {
        QFETCH(QString, json);
        QFETCH(QString, label);
        QFETCH(QString, color);
        QFETCH(QString, lightColor);
        const EventCardData card = cardOf(json.toUtf8().constData());
        QCOMPARE(card.labelText, label);
        QCOMPARE(card.color.name(QColor::HexRgb), color);
        // Opaque colours are compared as #rrggbb and translucent ones as #aarrggbb, matching the
        // two forms of expected strings in the table.
        QCOMPARE(card.lightColor.alpha() == 255 ? card.lightColor.name(QColor::HexRgb) : card.lightColor.name(QColor::HexArgb),
                 lightColor);
    }

    void descriptionAndBadge_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("hasDescription");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("completed");
        // A description of only spaces and newlines gives no description block, but the text
        // itself is kept as it came.
        QTest::newRow("only spaces: no block") << R"({"id":1,"description":"   \n "})" << false << "   \n " << false;
        QTest::newRow("leading space shown") << R"({"id":1,"description":" 买蛋糕"})" << true << " 买蛋糕" << false;
        QTest::newRow("empty") << R"({"id":1,"description":""})" << false << "" << false;
        QTest::newRow("completed") << R"({"id":1,"status":"COMPLETED"})" << false << "" << true;
        // The status is matched case-sensitively: only "COMPLETED" gives the badge.
        QTest::newRow("completed in lower case: no badge") << R"({"id":1,"status":"completed"})" << false << "" << false;
        QTest::newRow("active") << R"({"id":1,"status":"ACTIVE"})" << false << "" << false;
    }

    void descriptionAndBadge()
    {
        QFETCH(QString, json);
        QFETCH(bool, hasDescription);
        QFETCH(QString, description);
        QFETCH(bool, completed);
        const EventCardData card = cardOf(json.toUtf8().constData());
        QCOMPARE(card.hasDescription, hasDescription);
        QCOMPARE(card.description, description);
        QCOMPARE(card.completed, completed);
    }

    void dateRepeatAndName_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("repeatText");
        QTest::addColumn<QString>("accessibleName");
        // Without a year, the date text ends in a trailing space, while the accessible name joins
        // title and date without it.
        QTest::newRow("lunar yearly") << R"({"id":1,"title":"妈妈生日","lunarMonth":8,"lunarDay":15,"repeatType":"YEARLY"})"
                                      << "农历 · 八月十五 " << "每年重复" << "妈妈生日，农历 · 八月十五";
        QTest::newRow("solar with year, every 3 days")
            << R"({"id":1,"title":"浇花","solarYear":2025,"solarMonth":3,"solarDay":8,"repeatType":"DAILY","repeatInterval":3})"
            << "阳历 · 3月8日 2025年" << "每隔3天重复" << "浇花，阳历 · 3月8日 2025年";
        // With no date at all, the date text is "2025年1月1日". A CUSTOM repeat with interval 0 shows
        // the raw type, and with a positive interval it shows the custom-interval text.
        QTest::newRow("custom type, no interval") << R"({"id":1,"title":"t","repeatType":"CUSTOM","repeatInterval":0})"
                                                  << "2025年1月1日" << "CUSTOM" << "t，2025年1月1日";
        QTest::newRow("custom type with interval") << R"({"id":1,"title":"t","repeatType":"CUSTOM","repeatInterval":2})"
                                                   << "2025年1月1日" << "自定义间隔" << "t，2025年1月1日";
    }

    void dateRepeatAndName()
    {
        QFETCH(QString, json);
        QFETCH(QString, dateText);
        QFETCH(QString, repeatText);
        QFETCH(QString, accessibleName);
        const EventCardData card = cardOf(json.toUtf8().constData());
        QCOMPARE(card.dateText, dateText);
        QCOMPARE(card.repeatText, repeatText);
        QCOMPARE(card.accessibleName, accessibleName);
    }

    // A delegate reads the card and the event behind it from QML.
    void readFromQml()
    {
        const EventCardData card = cardOf(R"({"id":5,"title":"体检","category":4,"tag":""})");
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("card"), QVariant::fromValue(card));
        QQmlExpression qml(engine.rootContext(), nullptr,
                           QStringLiteral("card.title + '|' + card.labelText + '|' + card.event.id + '|' + card.hasDescription"));
        const QVariant result = qml.evaluate();
        QVERIFY2(!qml.hasError(), qPrintable(qml.error().toString()));
        QCOMPARE(result.toString(), QStringLiteral("体检|健康管理|5|false"));
    }
};

// GUILESS suffices here: no window, view or clipboard is used.
QTEST_GUILESS_MAIN(TestEventCard)
#include "tst_event_card.moc"
