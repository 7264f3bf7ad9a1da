// The event list's state against the scripted peer: paging, search and filter requests, answers
// out of order, failures, deletion, and what the add, edit and detail screens hand back.
#include "pinned_clock.h"
#include "console_capture.h"
#include "event_card.h"
#include "list_screen.h"
#include "messages.h"
#include "screen_test_support.h"
#include "services.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// Profile body returned for every /api/auth/me request that init scripts for each test.
const QByteArray kMe = R"({"id":7,"username":"alice","phone":"13800138000"})";

// A page of the list endpoint: events first+1 … first+n, titled by the given prefix.
QByteArray page(int first, int n, bool hasNext, int total, const QString &prefix = QStringLiteral("事件"))
{
    // The body is assembled by hand. For example, page(10, 10, true, 25) lists ids 11 to 20 titled
    // 事件11 to 事件20, and each category is id % 6 + 1, so id 11 gets 6 and id 12 gets 1, always
    // within 1 to 6.
    QByteArray body = R"({"content":[)";
    for (int i = 0; i < n; ++i) {
        const int id = first + i + 1;
        // A comma goes before every entry but the first, so n = 0 yields an empty content array,
        // which is what the empty-state test relies on.
        body += (i ? "," : "") + QStringLiteral(R"({"id":%1,"title":"%2","category":%3})")
                                     .arg(QString::number(id), prefix + QString::number(id), QString::number(id % 6 + 1))
                                     .toUtf8();
    }
    // hasNext and totalElements are the two paging fields that the screen's log lines echo back,
    // for example totalElements=25, hasNext=true.
    return body + "],\"hasNext\":" + (hasNext ? "true" : "false") + ",\"totalElements\":" + QByteArray::number(total) + "}";
}

QString queryValue(const RecordedRequest &request, const QString &key)
{
    // FullyDecoded makes percent-encoded Chinese text and a trailing space compare exactly as
    // typed. A missing key gives an empty string.
    return QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(key, QUrl::FullyDecoded);
}

int pageOf(const RecordedRequest &request)
{
    // A missing or non-numeric page value parses as 0, so it counts as the first page.
    return queryValue(request, QStringLiteral("page")).toInt();
}

// 25 events for every search and filter: 10, 10 and 5.
ScriptedResponse twentyFive(const RecordedRequest &request)
{
    // Page 0 gives ids 1 to 10 and page 1 gives ids 11 to 20, both with hasNext true. Any page of
    // 2 or more gives five events with hasNext false, so page 2 gives ids 21 to 25.
    const int p = pageOf(request);
    return ScriptedResponse::json(200, page(p * 10, p < 2 ? 10 : 5, p < 2, 25));
}

QStringList titles(PagedListModel *model)
{
    // Each model item is converted back to EventCardData, so the order of the titles matches the
    // order of the cards.
    QStringList list;
    for (const QVariant &item : model->items())
        list << item.value<EventCardData>().title;
    return list;
}

} // namespace

class ListScreenTest : public QObject
{
    Q_OBJECT
    PinnedClock pin{QDateTime(QDate(2025, 6, 15), QTime(10, 0))};

    // Recorded requests and handlers are cleared in init, so request counts in a test only cover
    // that test.
    ScriptedServer server;
    // A new session is built for each test on top of the freshly reset server and dropped in
    // cleanup.
    std::unique_ptr<TestSession> session;

    // Read again on every call, so a count taken after further loads includes them.
    QList<RecordedRequest> listRequests() const { return server.requestsTo("/api/event/getActive/page"); }

    // Registered for GET only. Tests that need a fixed body use ScreenScripts::answer on the same
    // route instead.
    void answerList(ScriptedServer::Handler handler)
    {
        server.on("GET", "/api/event/getActive/page", std::move(handler));
    }

    // A started screen showing the first page of 25 events.
    std::unique_ptr<ListScreenState> loadedScreen()
    {
        // Every page of every search and filter answers with the 25-event script, so further pages
        // give 10 and then 5.
        answerList(twentyFive);
        auto screen = std::make_unique<ListScreenState>();
        screen->start();
        // The QTRY macros return from the enclosing function when they fail, which cannot compile
        // in a function that returns a value. Wrapping the check in a void lambda keeps the wait
        // without that problem.
        [&] { QTRY_COMPARE(screen->bodyState(), QStringLiteral("cards")); }();
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run; each test only clears what it captured.
        ConsoleCapture::install();
    }

    void init()
    {
        // The server is reset first so that the new session, the sign-in and the /me answer are
        // all set up against an empty script.
        server.reset();
        session = std::make_unique<TestSession>(server);
        signInThrough(server);
        ScreenScripts::answer(server, "GET", "/api/auth/me", 200, kMe);
        // Cleared last so that log lines from signing in never satisfy a test's contains or count
        // checks.
        ConsoleCapture::clear();
    }

    void cleanup()
    {
        session.reset();
    }

    void twentyFiveEventsPageAsTenTenFive()
    {
        // Only the first page has arrived, and the footer stays empty while more pages exist and
        // none is loading.
        auto screen = loadedScreen();
        QCOMPARE(screen->events()->count(), 10);
        QCOMPARE(screen->footerText(), QString());
        QVERIFY(ConsoleCapture::contains(
            QStringLiteral("首页加载完成: eventsCount=10, totalElements=25, hasNext=true, _hasMore=true, search=, category=null")));

        // The loading-more footer and the log line are checked without waiting, so loadMore must
        // set them before its request returns.
        screen->loadMore();
        QCOMPARE(screen->footerText(), QStringLiteral("正在加载更多..."));
        QVERIFY(ConsoleCapture::contains(QStringLiteral("开始加载更多: currentPage=0")));
        QTRY_COMPARE(screen->events()->count(), 20);
        screen->loadMore();
        QTRY_COMPARE(screen->events()->count(), 25);
        QCOMPARE(screen->footerText(), QStringLiteral("没有更多了"));
        // nextPage=2 is the index of the page just received, and hasNext=false is what clears
        // _hasMore.
        QVERIFY(ConsoleCapture::contains(
            QStringLiteral("加载更多完成: newEventsCount=5, totalLoaded=25, hasNext=false, _hasMore=false, nextPage=2")));
        QCOMPARE(titles(screen->events()).constLast(), QStringLiteral("事件25"));

        // At the end: the skip line, no request.
        screen->onScroll(2000, 2000);
        QVERIFY(ConsoleCapture::contains(QStringLiteral("加载更多跳过: _isLoadingMore=false, _hasMore=false")));
        QCOMPARE(listRequests().size(), 3);
        QCOMPARE(pageOf(listRequests().at(2)), 2);
    }

    void scrollingNearTheEndLoadsMore_data()
    {
        QTest::addColumn<qreal>("position");
        QTest::addColumn<qreal>("maxExtent");
        QTest::addColumn<bool>("loads");
        // A load starts when maxExtent minus position is at most 100. Here 900 − 800 = 100 loads,
        // while 900 − 799 = 101 does not.
        QTest::newRow("at the end") << 900.0 << 900.0 << true;
        QTest::newRow("exactly 100 before") << 800.0 << 900.0 << true;
        QTest::newRow("101 before") << 799.0 << 900.0 << false;
        QTest::newRow("top") << 0.0 << 900.0 << false;
    }

    void scrollingNearTheEndLoadsMore()
    {
        QFETCH(qreal, position);
        QFETCH(qreal, maxExtent);
        QFETCH(bool, loads);
        auto screen = loadedScreen();
        screen->onScroll(position, maxExtent);
        // loadingMore is compared without waiting, so onScroll must set it at the time of the
        // call.
        QCOMPARE(screen->loadingMore(), loads);
        // With a load, page 1 adds ids 11 to 20 for 20 cards in total. Without one, the first 10
        // remain.
        QTRY_COMPARE(screen->events()->count(), loads ? 20 : 10);
        QCOMPARE(listRequests().size(), loads ? 2 : 1);
    }

    // Each keystroke asks with the text so far; whichever answer comes last, the newest request's shows.
    void typingSendsARequestPerChangeAndTheNewestWins()
    {
        // Each answer is held back, and its single event's title starts with the request's own
        // search text. That way the titles on screen show which answer was applied, for example 妈妈
        // 1.
        answerList([](const RecordedRequest &request) {
            return ScriptedResponse::held(200, page(0, 1, false, 1, queryValue(request, QStringLiteral("search"))));
        });
        ListScreenState screen;
        screen.start();
        screen.onSearchChanged(QStringLiteral("妈"));
        screen.onSearchChanged(QStringLiteral("妈妈"));
        screen.onSearchChanged(QStringLiteral("妈妈 "));
        // Four requests: the empty search from start plus one per keystroke. No change is merged
        // into another or skipped.
        QTRY_COMPARE(server.heldCount(), 4);
        // Held answers go by arrival, which on parallel connections need not be the order of sending.
        QStringList searches;
        for (const RecordedRequest &r : listRequests())
            searches << queryValue(r, QStringLiteral("search"));
        QStringList sorted = searches;
        sorted.sort();
        // The empty QString sorts first. Comparing sorted lists checks that all four searches went
        // out, whatever their order.
        QCOMPARE(sorted, QStringList({QString(), QStringLiteral("妈"), QStringLiteral("妈妈"), QStringLiteral("妈妈 ")}));
        // With every answer held, the body is still loading.
        QCOMPARE(screen.bodyState(), QStringLiteral("loading"));

        // An index into the recorded requests is used as the held index, since both lists follow
        // arrival order.
        server.release(int(searches.indexOf(QStringLiteral("妈妈 ")))); // the newest first
        QTRY_COMPARE(screen.bodyState(), QStringLiteral("cards"));
        QCOMPARE(titles(screen.events()), QStringList({QStringLiteral("妈妈 1")}));
        for (const QString &search : {QStringLiteral("妈"), QString(), QStringLiteral("妈妈")})
            server.release(int(searches.indexOf(search)));
        // All four answers are parsed. Waiting for four parse lines ensures the three older
        // answers have been handled, not just left pending.
        QTRY_COMPARE(ConsoleCapture::count(QStringLiteral("解析分页数据")), 4);
        QCoreApplication::processEvents();
        // The older answers, though parsed, never replace the newest one's cards, and only one
        // first-page completion is logged.
        QCOMPARE(titles(screen.events()), QStringList({QStringLiteral("妈妈 1")}));
        QCOMPARE(ConsoleCapture::count(QStringLiteral("首页加载完成")), 1);
    }

    // A further page that belongs to a list since reloaded is dropped.
    void furtherPageOfAnOldListIsDropped()
    {
        // Page 0 is answered at once and every later page is held. Titles begin with 全部 when no
        // category is sent and with 健康 when one is.
        answerList([](const RecordedRequest &request) {
            const int p = pageOf(request);
            const QString prefix = queryValue(request, QStringLiteral("category")).isEmpty() ? QStringLiteral("全部")
                                                                                              : QStringLiteral("健康");
            if (p == 0)
                return ScriptedResponse::json(200, page(0, 10, true, 25, prefix));
            return ScriptedResponse::held(200, page(p * 10, 10, true, 25, prefix));
        });
        ListScreenState screen;
        screen.start();
        QTRY_COMPARE(screen.bodyState(), QStringLiteral("cards"));
        screen.loadMore();
        // The further page of the unfiltered list, page 1, is now held.
        QTRY_COMPARE(server.heldCount(), 1);
        // The category change reloads, and its first page arrives at once, so the list shows 健康1
        // while the old page 1 is still held.
        screen.onCategoryChanged(4);
        QTRY_COMPARE(titles(screen.events()).value(0), QStringLiteral("健康1"));
        server.release(0);
        // Three parses: the unfiltered page 0, the category-4 page 0 and the released old page 1.
        QTRY_COMPARE(ConsoleCapture::count(QStringLiteral("解析分页数据")), 3);
        QCoreApplication::processEvents();
        // The old page 1 (全部11 to 全部20) was parsed but not appended, and the reload cleared the
        // loading-more flag.
        QCOMPARE(screen.events()->count(), 10);
        QVERIFY(!screen.loadingMore());
        // No request followed the dropped page; the newest one still carries category 4.
        QCOMPARE(queryValue(listRequests().constLast(), QStringLiteral("category")), QStringLiteral("4"));
    }

    void firstPageFailureAfterALoadShowsOnlyTheError()
    {
        auto screen = loadedScreen();
        // The list route now answers 500, so the next first-page load fails.
        ScreenScripts::answer(server, "GET", "/api/event/getActive/page", 500, R"({"message":"服务器错误"})");
        screen->onSearchChanged(QStringLiteral("x"));
        QTRY_COMPARE(screen->bodyState(), QStringLiteral("error"));
        // In the error state the footer shows nothing, not a loading or end text.
        QCOMPARE(screen->footerText(), QString());
        QVERIFY(ConsoleCapture::contains(QStringLiteral("Error loading events: Exception: 获取事件列表失败")));
        // No further page of the old list while the error shows.
        screen->onScroll(1000, 1000);
        // Two requests: the first load and the failed search. Scrolling to the end while the error
        // shows does not ask for a page.
        QCOMPARE(listRequests().size(), 2);
    }

    void emptyAnswerShowsTheEmptyState()
    {
        ScreenScripts::answer(server, "GET", "/api/event/getActive/page", 200, page(0, 0, false, 0));
        ListScreenState screen;
        // A screen that has not started yet already reports loading, not empty.
        QCOMPARE(screen.bodyState(), QStringLiteral("loading"));
        screen.start();
        // The body turns empty because the answer's content array has no entries.
        QTRY_COMPARE(screen.bodyState(), QStringLiteral("empty"));
    }

    void filterSelectsAndSendsTheCategory_data()
    {
        QTest::addColumn<QVariant>("category");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("sent");
        QTest::newRow("health") << QVariant(4) << 4 << "4";
        QTest::newRow("social") << QVariant(6) << 6 << "6";
        // A null QVariant stands for all: filter 0 is selected and the category parameter goes out
        // empty.
        QTest::newRow("all") << QVariant() << 0 << "";
    }

    void filterSelectsAndSendsTheCategory()
    {
        QFETCH(QVariant, category);
        QFETCH(int, selected);
        QFETCH(QString, sent);
        auto screen = loadedScreen();
        screen->onCategoryChanged(category);
        QCOMPARE(screen->selectedFilter(), selected);
        QTRY_COMPARE(listRequests().size(), 2);
        QCOMPARE(queryValue(listRequests().constLast(), QStringLiteral("category")), sent);
        // The selected button again: another load.
        screen->onCategoryChanged(category);
        QTRY_COMPARE(listRequests().size(), 3);
        // Filter entries are indexed by category id, with 0 meaning all. All uses the fixed blue,
        // and any other entry uses its category's colour.
        QCOMPARE(screen->filters().at(selected).toMap().value(QStringLiteral("color")).value<QColor>(),
                 selected ? categoryOf(selected).color : QColor(0x25, 0x75, 0xFC));
    }

    void deleting_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("duration");
        // Success removes the card locally, so the last card leaves the empty state and one of
        // three leaves two. A refusal keeps all three and shows the error colour for 4000 ms
        // instead of 1000.
        QTest::newRow("the last card") << 200 << 1 << 0 << "empty" << "删除成功" << Messages::kSuccess << 1000;
        QTest::newRow("one of three") << 200 << 3 << 2 << "cards" << "删除成功" << Messages::kSuccess << 1000;
        QTest::newRow("refused") << 500 << 3 << 3 << "cards" << "删除失败，请重试" << Messages::kError << 4000;
    }

    void deleting()
    {
        QFETCH(int, status);
        QFETCH(int, events);
        QFETCH(int, remaining);
        QFETCH(QString, body);
        QFETCH(QString, message);
        QFETCH(QColor, colour);
        QFETCH(int, duration);
        ScreenScripts::answer(server, "GET", "/api/event/getActive/page", 200, page(0, events, false, events));
        // The DELETE answer is held so the dialog and the deleting flag can be checked while the
        // request runs.
        server.on("DELETE", "/api/event/delete/1", [status](const RecordedRequest &) {
            return ScriptedResponse::held(status, status == 200 ? R"({"message":"删除成功"})" : R"({"message":"失败"})");
        });
        ListScreenState screen;
        screen.start();
        QTRY_COMPARE(screen.events()->count(), events);
        QSignalSpy shown(&Services::messages(), &Messages::shown);

        // deleteEvent only opens the dialog. The request goes out on confirmDelete.
        screen.deleteEvent(1);
        QVERIFY(screen.deleteDialogOpen());
        screen.confirmDelete();
        QVERIFY(screen.deleting());
        QTRY_COMPARE(server.heldCount(), 1);
        // While a delete runs, cancelDelete leaves the dialog open.
        screen.cancelDelete(); // the dialog stays while the request runs
        QVERIFY(screen.deleteDialogOpen());
        server.release(0);
        QTRY_VERIFY(!screen.deleteDialogOpen());
        QVERIFY(!screen.deleting());
        QCOMPARE(screen.events()->count(), remaining);
        QCOMPARE(screen.bodyState(), body);
        // Exactly one message, whose arguments are text, colour and duration in that order.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), message);
        QCOMPARE(shown.at(0).at(1).value<QColor>(), colour);
        QCOMPARE(shown.at(0).at(2).toInt(), duration);
        QCOMPARE(listRequests().size(), 1); // no reload
        // The error line is logged only when the server refuses.
        QCOMPARE(ConsoleCapture::contains(QStringLiteral("Error deleting event: ")), status != 200);
    }

    void cancellingTheDialogDeletesNothing()
    {
        auto screen = loadedScreen();
        screen->deleteEvent(3);
        // Cancelling closes the dialog and forgets event 3.
        screen->cancelDelete();
        QVERIFY(!screen->deleteDialogOpen());
        // A confirm with no pending event sends no DELETE.
        screen->confirmDelete();
        QCoreApplication::processEvents();
        QVERIFY(server.requestsTo("/api/event/delete/3").isEmpty());
        QCOMPARE(screen->events()->count(), 10);
    }

    void lateAnswerAfterTheScreenClosedChangesNothing()
    {
        // The first page is held so the answer can arrive after the screen is gone.
        answerList([](const RecordedRequest &) { return ScriptedResponse::held(200, page(0, 10, true, 25)); });
        auto screen = std::make_unique<ListScreenState>();
        screen->start();
        QTRY_COMPARE(server.heldCount(), 1);
        // The screen is destroyed while its request is still held.
        screen.reset();
        server.release(0);
        // The answer is still parsed, so the request itself completed.
        QTRY_VERIFY(ConsoleCapture::contains(QStringLiteral("解析分页数据")));
        QCoreApplication::processEvents();
        // No first-page completion is logged, because nothing was applied to a screen that no
        // longer exists.
        QVERIFY(!ConsoleCapture::contains(QStringLiteral("首页加载完成")));
    }

    // What the add, edit and detail screens hand back when they close.
    void screensOnTop_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("message");
        // Only a true result from edit or add reloads the list. Edit also shows 事件编辑成功; add shows
        // nothing. A null or false result, the detail screen and the news screen change nothing.
        QTest::newRow("edit saved") << "edit" << "EditEventScreen" << QVariant(true) << true << "事件编辑成功";
        QTest::newRow("edit, back") << "edit" << "EditEventScreen" << QVariant() << false << "";
        QTest::newRow("edit, false") << "edit" << "EditEventScreen" << QVariant(false) << false << "";
        QTest::newRow("add saved") << "add" << "AddEventScreen" << QVariant(true) << true << "";
        QTest::newRow("add, back") << "add" << "AddEventScreen" << QVariant(false) << false << "";
        QTest::newRow("detail") << "detail" << "EventDetailScreen" << QVariant() << false << "";
        QTest::newRow("bell") << "bell" << "NewsListScreen" << QVariant() << false << "";
    }

    void screensOnTop()
    {
        QFETCH(QString, action);
        QFETCH(QString, screen);
        QFETCH(QVariant, result);
        QFETCH(bool, reloads);
        QFETCH(QString, message);
        TestNavigator navigator;
        // With only the home screen left, the list's push becomes the current screen.
        navigator->pop(); // the home screen alone
        auto list = loadedScreen();
        QSignalSpy pushed(&navigator.navigator, &Navigator::operationRequested);
        // Every one of the four actions asks the search field to give up focus once before
        // navigating.
        QSignalSpy unfocus(list.get(), &ListScreenState::searchUnfocusRequested);
        QSignalSpy shown(&Services::messages(), &Messages::shown);

        if (action == QLatin1String("edit"))
            list->editEvent(4);
        else if (action == QLatin1String("add"))
            list->addEvent();
        else if (action == QLatin1String("detail"))
            list->showEventDetail(4);
        else
            list->openNews();
        QCOMPARE(navigator->current(), screen);
        QCOMPARE(unfocus.size(), 1);
        // The third argument of the push carries the new screen's properties. Edit and detail pass
        // the whole event with id 4; add and bell pass none.
        const QVariantMap properties = pushed.constLast().at(2).toMap();
        if (action == QLatin1String("edit") || action == QLatin1String("detail"))
            QCOMPARE(properties.value(QStringLiteral("event")).value<Event>().id, 4);
        else
            QVERIFY(!properties.contains(QStringLiteral("event")));

        // The pushed screen is popped with the row's result, and pending events are run so the
        // list can react.
        navigator->pop(result);
        QCoreApplication::processEvents();
        // Two requests mean one reload after the first load; one request means none.
        QTRY_COMPARE(listRequests().size(), reloads ? 2 : 1);
        QCOMPARE(shown.isEmpty() ? QString() : shown.constLast().at(0).toString(), message);
        if (!message.isEmpty()) {
            // A success message uses the success colour for 1000 ms.
            QCOMPARE(shown.constLast().at(1).value<QColor>(), Messages::kSuccess);
            QCOMPARE(shown.constLast().at(2).toInt(), 1000);
        }
    }

    void backInTheForegroundOnlyReleasesTheSearchField()
    {
        auto screen = loadedScreen();
        QSignalSpy unfocus(screen.get(), &ListScreenState::searchUnfocusRequested);
        // Going inactive leaves the search field alone.
        screen->didChangeAppLifecycleState(Qt::ApplicationInactive);
        QCOMPARE(unfocus.size(), 0);
        screen->didChangeAppLifecycleState(Qt::ApplicationActive);
        // Becoming active again only asks to drop search focus.
        QCOMPARE(unfocus.size(), 1);
        QCoreApplication::processEvents();
        // No reload follows the return to the foreground.
        QCOMPARE(listRequests().size(), 1);
    }
};

// Creates the application object the screens need and runs every test slot.
QTEST_MAIN(ListScreenTest)
#include "tst_list_screen.moc"
