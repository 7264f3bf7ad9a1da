// The event list and detail against the real reference server with its demo account: every page
// to the end, a search, a category, a detail with its delivery records, and a deletion that a
// reload confirms; and the list on screen after a filter change, each card acting on its own event.
#include "api_service.h"
#include "console_capture.h"
#include "demo_session.h"
#include "event_card.h"
#include "event_detail_screen.h"
#include "list_screen.h"
#include "reference_server.h"
#include "test_session.h"
#include "window_input.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// Unpacks each QVariant row of the screen's events model into a card value, keeping the model's
// row order, which the index-based comparisons below rely on.
QList<EventCardData> cardsOf(const ListScreenState &screen)
{
    QList<EventCardData> cards;
    for (const QVariant &item : screen.events()->items())
        cards << item.value<EventCardData>();
    return cards;
}

} // namespace

// QtTest runs the private slots in declaration order, and all of them share one server and one
// signed-in session. Deletions therefore carry over from one function to the next: scrollsToTheEnd
// counts 25 events before anything is deleted, and deletionIsGoneAfterAReload expects 24
// afterwards.
class EndToEndEventsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceServer> server;
    // Released before the server in cleanupTestCase, so the session goes away while the server it
    // signed in to still exists.
    std::unique_ptr<TestSession> session;

    // A started list, its first page shown.
    void waitForCards(ListScreenState &screen)
    {
        // The compare after the wait makes an error or empty body fail here, instead of letting a
        // later count check fail with a less clear message.
        QTRY_VERIFY_WITH_TIMEOUT(screen.bodyState() != QLatin1String("loading"), 15000);
        QCOMPARE(screen.bodyState(), QStringLiteral("cards"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
        // The server binary path is fixed at build time through MIRELUNE_SERVER_BINARY, and every
        // later step depends on started() being true.
        server = std::make_unique<ReferenceServer>(QStringLiteral(MIRELUNE_SERVER_BINARY), true);
        QVERIFY(server->started());
        // Services::auth() is global state, so the check on the next line shows the demo sign-in
        // reached the services the screens use.
        session = demoSession(*server);
        QVERIFY(Services::auth().isLoggedIn());
    }

    void cleanupTestCase()
    {
        // Reverse order of creation: the session first, then the server.
        session.reset();
        server.reset();
    }

    void scrollsToTheEnd()
    {
        ListScreenState screen;
        screen.start();
        waitForCards(screen);
        // Together with the 20 and 25 below, these asserts fix the paging: a first page of 10
        // rows, then 10 more, then the last 5.
        QCOMPARE(screen.events()->count(), 10);
        for (int expected : {20, 25}) {
            // Each scroll call with these equal values is expected to add exactly one page, which
            // the count after each wait confirms.
            screen.onScroll(1000, 1000);
            QTRY_VERIFY_WITH_TIMEOUT(!screen.loadingMore(), 15000);
            QCOMPARE(screen.events()->count(), expected);
        }
        QCOMPARE(screen.footerText(), QStringLiteral("没有更多了"));
        // Every event once, none of the daily ones the list leaves to the calendar.
        QSet<qint64> ids;
        // Collecting ids into a set catches a row repeated across a page boundary: 25 rows must
        // give 25 distinct ids.
        for (const EventCardData &card : cardsOf(screen)) {
            ids.insert(card.id);
            QVERIFY2(card.repeatText != QStringLiteral("每天重复"), qPrintable(card.title));
        }
        QCOMPARE(ids.size(), 25);
    }

    void searchesAndFilters()
    {
        ListScreenState screen;
        screen.start();
        waitForCards(screen);
        screen.onSearchChanged(QStringLiteral("生日"));
        // The body already reads "cards" from the earlier results, so waiting on bodyState alone
        // would pass at once. Waiting for the model to stop loading ensures the search results
        // have replaced them.
        QTRY_VERIFY_WITH_TIMEOUT(screen.bodyState() == QLatin1String("cards") && !screen.events()->loading(), 15000);
        QVERIFY(screen.events()->count() >= 3);
        for (const EventCardData &card : cardsOf(screen))
            QVERIFY2(card.title.contains(QStringLiteral("生日")), qPrintable(card.title));

        // The search is cleared first, so the rows that follow reflect the category alone.
        screen.onSearchChanged(QString());
        screen.onCategoryChanged(4);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.events()->loading(), 15000);
        QCOMPARE(screen.bodyState(), QStringLiteral("cards"));
        for (const EventCardData &card : cardsOf(screen)) {
            QCOMPARE(card.event.category, std::optional<qint64>(4));
            // A card's label is either the category's own name or the event's tag. The title and
            // label are printed when the check fails.
            QVERIFY2(card.labelText == QStringLiteral("健康管理") || !card.event.tag.isEmpty(), qPrintable(card.title + card.labelText));
        }

        // A search with no match must settle in the "empty" body state rather than in an error.
        screen.onSearchChanged(QStringLiteral("没有这样的事件"));
        QTRY_COMPARE_WITH_TIMEOUT(screen.bodyState(), QStringLiteral("empty"), 15000);
    }

    void detailWithDeliveryRecords()
    {
        ListScreenState list;
        // There is no start() call here: changing the search by itself is expected to load the
        // list.
        list.onSearchChanged(QStringLiteral("妈妈生日"));
        waitForCards(list);
        // value(0) yields a default card if the list is empty, so the title compare below fails
        // cleanly instead of indexing out of range.
        const Event event = cardsOf(list).value(0).event;
        QCOMPARE(event.title, QStringLiteral("妈妈生日"));

        EventDetailScreenState detail;
        detail.setEvent(event);
        detail.start();
        // The records load and the event reload settle separately, so each is awaited on its own.
        QTRY_VERIFY_WITH_TIMEOUT(detail.records()->done(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(detail.eventLoad()->done(), 15000);
        QVERIFY(detail.recordRows().size() >= 2);
        // The count text is the number of record rows followed by " 条", for example "2 条" for two
        // rows.
        QCOMPARE(detail.recordCountText(), QString::number(detail.recordRows().size()) + QStringLiteral(" 条"));
        QVERIFY(!detail.createdLine().isEmpty());
        // The expected row counts come from the demo account's data for this event.
        QCOMPARE(detail.reminderRows().size(), 2);
        QCOMPARE(detail.customRows().size(), 2);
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
        const qint64 id = cardsOf(screen).value(0).id;
        // deleteEvent only opens the confirmation. The server is asked to delete only after
        // confirmDelete, and the dialog closing marks the end of that request.
        screen.deleteEvent(id);
        screen.confirmDelete();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.deleteDialogOpen(), 15000);
        // The search matched only this one event, so removing it leaves the list empty.
        QCOMPARE(screen.bodyState(), QStringLiteral("empty"));

        screen.onSearchChanged(QString());
        waitForCards(screen);
        screen.onScroll(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loadingMore(), 15000);
        screen.onScroll(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loadingMore(), 15000);
        // 25 events minus the one just deleted: three pages of 10, 10 and 4 after the two scrolls.
        QCOMPARE(screen.events()->count(), 24);
        for (const EventCardData &card : cardsOf(screen))
            QVERIFY(card.id != id);
    }

    // The list on screen, paged to its end, then filtered: every card built shows the event the
    // server answers for its row, a tap opens that event and its delete button deletes it.
    void filterAfterTheEndOnScreen()
    {
        InstalledNavigator navigator;
        std::unique_ptr<QQuickView> view = WindowInput::showRoot();
        QVERIFY(view);
        QQuickItem *root = view->contentItem();
        // Every lookup by accessible name goes through this one helper, so all taps and waits
        // below act on the same choice of item.
        const auto find = [root](const QString &name) { return A11y::lastShownNamed(root, name); };
        // The search field's appearance is taken as the sign that the home screen is built.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("搜索事件名")), 15000);
        auto *list = root->findChild<QQuickItem *>(QStringLiteral("eventList"));
        QVERIFY(list);
        // The state object is located in the QObject tree under the list's parent rather than
        // through a global.
        auto *screen = list->parent()->findChild<ListScreenState *>();
        QVERIFY(screen);
        waitForCards(*screen);
        // The loop stops after at most five pages, so a model that keeps reporting hasMore cannot
        // hang the test.
        for (int i = 0; i < 5 && screen->events()->hasMore(); ++i) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            QTRY_VERIFY_WITH_TIMEOUT(!screen->loadingMore(), 15000);
        }
        // One more move to the end brings the end-of-list footer into view after the last page has
        // arrived.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(find(QStringLiteral("没有更多了")));

        QVERIFY(WindowInput::click(view.get(), find(QStringLiteral("重要日子"))));
        QTRY_VERIFY_WITH_TIMEOUT(screen->bodyState() == QLatin1String("cards") && !screen->events()->loading(), 15000);
        // This loop has no bound: it relies on the filtered list running out of pages.
        while (screen->events()->hasMore()) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            QTRY_VERIFY_WITH_TIMEOUT(!screen->loadingMore(), 15000);
        }
        // Going back to the top makes the view build delegates for the first rows, which the
        // checks below need (rows 1 and 2).
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        // What the server answers for that filter, asked for apart from the screen.
        QList<EventCardData> answer;
        for (int page = 0;; ++page) {
            // The server is queried page by page with category 1 until hasNext is false, so the
            // answer holds every row the filter should show, in server order.
            const EventListPage got = await(ApiService::getActiveEventsWithPagination(page, std::nullopt, 1));
            for (const QVariant &item : EventCardData::fromEvents(got.events))
                answer << item.value<EventCardData>();
            if (!got.hasNext)
                break;
        }
        // At least three rows are needed because rows 1 and 2 are used for the tap and the delete
        // below.
        QVERIFY(answer.size() >= 3);
        QCOMPARE(screen->events()->count(), answer.size());
        for (int row = 0; row < answer.size(); ++row) {
            // Ids must match row for row, so rows that are reordered, dropped or repeated while
            // paging after a filter change are caught.
            QCOMPARE(cardsOf(*screen).at(row).id, answer.at(row).id);
            QCOMPARE(answer.at(row).event.category, std::optional<qint64>(1));
        }
        const auto builtCards = [list] {
            QList<QQuickItem *> cards;
            for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems()) {
                // Only visible items that carry card data count as cards. Other children of the
                // content item, such as the footer, are skipped.
                if (!child->isVisible() || !child->property("cardData").isValid())
                    continue;
                // Kept aside for reuse, not in the list.
                QQuickItem *atRow = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, atRow),
                                          Q_ARG(int, child->property("index").toInt()));
                // A delegate counts only if the view still maps its index back to this item, which
                // excludes one that merely sits in the content item.
                if (atRow == child)
                    cards << child;
            }
            return cards;
        };
        // QTRY is needed because the view builds delegates after positioning, not at once.
        QTRY_VERIFY(!builtCards().isEmpty());
        for (QQuickItem *card : builtCards()) {
            const int row = card->property("index").toInt();
            QVERIFY(row >= 0 && row < answer.size());
            // Each built card's accessible name and data must match the server's row at its index,
            // so a reused delegate still showing an older event fails here.
            QCOMPARE(A11y::nameOf(card), answer.at(row).accessibleName);
            QCOMPARE(card->property("cardData").value<EventCardData>().id, answer.at(row).id);
        }

        // A tap opens the event the card shows.
        const EventCardData tapped = answer.at(1);
        QVERIFY(WindowInput::click(view.get(), find(tapped.accessibleName)));
        // Navigation is checked through the global navigator's current screen name, then by the
        // tapped title appearing on the detail screen.
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("EventDetailScreen"));
        QTRY_VERIFY(find(tapped.title));
        QVERIFY(WindowInput::click(view.get(), find(QStringLiteral("返回"))));
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("HomeScreen"));

        // Its delete button deletes that event on the server, and no other.
        const EventCardData doomed = answer.at(2);
        // Puts row 2 at the top so that its card is built and can be found by name.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 2), Q_ARG(int, 1 /* Beginning */));
        QQuickItem *card = nullptr;
        // Assigns inside the check, with double parentheses, so the card found is kept for the tap
        // on the next line.
        QTRY_VERIFY((card = find(doomed.accessibleName)));
        // The delete button is searched for only inside this card, so a button in another card
        // with the same name is never pressed.
        QVERIFY(WindowInput::click(view.get(), A11y::shownNamed(card, QStringLiteral("删除")).value(0)));
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY((dialog = find(QStringLiteral("确定要删除这个事件吗？"))));
        // The dialog's confirm button has the same name as the card's delete button. Climbing to
        // the popup item and searching only under it makes the tap land on the dialog's button.
        while (dialog && !dialog->inherits("QQuickPopupItem"))
            dialog = dialog->parentItem();
        QVERIFY(dialog);
        QVERIFY(WindowInput::click(view.get(), A11y::shownNamed(dialog, QStringLiteral("删除")).value(0)));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->deleteDialogOpen(), 15000);
        QTRY_VERIFY(!find(doomed.accessibleName));
        QList<qint64> left;
        // Only page 0 is read after the deletion. The earlier answer is therefore compared only
        // through its first ten rows, which stay on that page once one of them is gone.
        const EventListPage after = await(ApiService::getActiveEventsWithPagination(0, std::nullopt, 1));
        for (const Event &event : after.events)
            left << event.id;
        QVERIFY(!left.contains(doomed.id));
        for (const EventCardData &kept : answer.mid(0, 10)) {
            if (kept.id != doomed.id)
                QVERIFY2(left.contains(kept.id), qPrintable(kept.title));
        }
        view.reset();
    }
};

// QTEST_MAIN creates a GUI application object, which the QQuickView and clicks in the window need.
QTEST_MAIN(EndToEndEventsTest)
#include "tst_e2e_events.moc"
