// The event list and detail against the real reference server with its demo account: every page
// to the end, a search, a category, a detail with its delivery records, and a deletion that a
// reload confirms.
#include "console_capture.h"
#include "demo_session.h"
#include "event_card.h"
#include "event_detail_screen.h"
#include "list_screen.h"
#include "reference_server.h"
#include "test_session.h"

#include <QTest>

namespace {

QList<EventCardData> cardsOf(const ListScreenState &screen)
{
    QList<EventCardData> cards;
    for (const QVariant &item : screen.events()->items())
        cards << item.value<EventCardData>();
    return cards;
}

} // namespace

class EndToEndEventsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    // One signed-in demo session shared by every case; QtTest runs slots in declaration order, so
    // the deletion in the last case doesn't change the counts the earlier ones check.
    std::unique_ptr<TestSession> session;

    // A started list, its first page shown.
    void waitForCards(ListScreenState &screen)
    {
        // Waits out loading and then requires cards, so an error or empty body fails at once
        // instead of timing out.
        QTRY_VERIFY_WITH_TIMEOUT(screen.bodyState() != QLatin1String("loading"), 15000);
        QCOMPARE(screen.bodyState(), QStringLiteral("cards"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        QVERIFY(server->started());
        // Signs in once for the whole run; the check confirms the installed auth is logged in
        // before any case starts.
        session = demoSession(*server);
        QVERIFY(Services::auth().isLoggedIn());
    }

    void cleanupTestCase()
    {
        // The session is dropped while the server is still running.
        session.reset();
        server.reset();
    }

    void scrollsToTheEnd()
    {
        ListScreenState screen;
        screen.start();
        waitForCards(screen);
        // The first page holds 10; two scrolls give 20 and then 25, the last page being short.
        QCOMPARE(screen.events()->count(), 10);
        for (int expected : {20, 25}) {
            screen.onScroll(1000, 1000);
            QTRY_VERIFY_WITH_TIMEOUT(!screen.loadingMore(), 15000);
            QCOMPARE(screen.events()->count(), expected);
        }
        // The footer's end-of-list text shows once every page has loaded.
        QCOMPARE(screen.footerText(), QStringLiteral("没有更多了"));
        // Every event once, none of the daily ones the list leaves to the calendar.
        QSet<qint64> ids;
        for (const EventCardData &card : cardsOf(screen)) {
            ids.insert(card.id);
            QVERIFY2(card.repeatText != QStringLiteral("每天重复"), qPrintable(card.title));
        }
        // 25 distinct ids out of 25 cards means no card appeared on two pages.
        QCOMPARE(ids.size(), 25);
    }

    void searchesAndFilters()
    {
        ListScreenState screen;
        screen.start();
        waitForCards(screen);
        screen.onSearchChanged(QStringLiteral("生日"));
        // Both conditions are needed: bodyState can still read "cards" from the previous list
        // while the search reload is running.
        QTRY_VERIFY_WITH_TIMEOUT(screen.bodyState() == QLatin1String("cards") && !screen.events()->loading(), 15000);
        QVERIFY(screen.events()->count() >= 3);
        for (const EventCardData &card : cardsOf(screen))
            QVERIFY2(card.title.contains(QStringLiteral("生日")), qPrintable(card.title));

        // The search is cleared before category 4 is chosen, so the category's cards are not also
        // filtered by the word.
        screen.onSearchChanged(QString());
        screen.onCategoryChanged(4);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.events()->loading(), 15000);
        QCOMPARE(screen.bodyState(), QStringLiteral("cards"));
        for (const EventCardData &card : cardsOf(screen)) {
            QCOMPARE(card.event.category, std::optional<qint64>(4));
            // Each card shows either the category's name or the event's own tag.
            QVERIFY2(card.labelText == QStringLiteral("健康管理") || !card.event.tag.isEmpty(), qPrintable(card.title + card.labelText));
        }

        // A search that matches nothing, on top of the category filter, ends in the empty state.
        screen.onSearchChanged(QStringLiteral("没有这样的事件"));
        QTRY_COMPARE_WITH_TIMEOUT(screen.bodyState(), QStringLiteral("empty"), 15000);
    }

    void detailWithDeliveryRecords()
    {
        ListScreenState list;
        list.onSearchChanged(QStringLiteral("妈妈生日"));
        waitForCards(list);
        // value(0) yields a default card when nothing matched, so the title comparison fails
        // instead of crashing.
        const Event event = cardsOf(list).value(0).event;
        QCOMPARE(event.title, QStringLiteral("妈妈生日"));

        EventDetailScreenState detail;
        detail.setEvent(event);
        detail.start();
        // Records and the event reload are separate loads, and both must be done before rows are
        // counted.
        QTRY_VERIFY_WITH_TIMEOUT(detail.records()->done(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(detail.eventLoad()->done(), 15000);
        QVERIFY(detail.recordRows().size() >= 2);
        // The count text is the row count followed by the unit.
        QCOMPARE(detail.recordCountText(), QString::number(detail.recordRows().size()) + QStringLiteral(" 条"));
        QVERIFY(!detail.createdLine().isEmpty());
        QCOMPARE(detail.reminderRows().size(), 2);
        QCOMPARE(detail.customRows().size(), 2);
        // Five rows here: the server's countdown plus four counters, as the trailing comment
        // notes.
        QCOMPARE(detail.counterRows().size(), 5); // the server's countdown and the four counters
        for (const QVariant &row : detail.recordRows())
            QVERIFY(!row.value<ReminderRecordRow>().headline.isEmpty());
    }

    void deletionIsGoneAfterAReload()
    {
        ListScreenState screen;
        screen.onSearchChanged(QStringLiteral("同学聚会"));
        waitForCards(screen);
        QCOMPARE(screen.events()->count(), 1);
        // value(0) again guards against an empty list.
        const qint64 id = cardsOf(screen).value(0).id;
        screen.deleteEvent(id);
        // deleteEvent opens the dialog for the id and confirmDelete sends the deletion; the dialog
        // closes once it has finished.
        screen.confirmDelete();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.deleteDialogOpen(), 15000);
        // The only matching card is gone without a reload.
        QCOMPARE(screen.bodyState(), QStringLiteral("empty"));

        // Reloads without the search and pages to the end: 25 before the deletion, 24 now, and
        // none carries the deleted id.
        screen.onSearchChanged(QString());
        waitForCards(screen);
        screen.onScroll(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loadingMore(), 15000);
        screen.onScroll(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loadingMore(), 15000);
        QCOMPARE(screen.events()->count(), 24);
        for (const EventCardData &card : cardsOf(screen))
            QVERIFY(card.id != id);
    }
};

QTEST_MAIN(EndToEndEventsTest)
#include "tst_e2e_events.moc"
