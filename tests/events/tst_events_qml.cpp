// The event list and the detail screen as a user meets them: the real root view at 400 x 800,
// controls found by their accessible names, mouse and keyboard, any QML warning a failure.
#include "pinned_clock.h"
#include "accessible_items.h"
#include "window_input.h"
#include "console_capture.h"
#include "event_card.h"
#include "list_screen.h"
#include "main.h"
#include "messages.h"
#include "screen_test_support.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// The signed-in user that init scripts as the answer to /api/auth/me, so the root view can load
// the current user after sign-in.
const QByteArray kMe = R"({"id":7,"username":"alice","phone":"13800138000"})";

// One event of every kind the card draws: lunar and solar, with and without a year, completed,
// described, tagged, uncategorised, a long title.
QByteArray eventJson(int id)
{
    // Ids 1 to 4 are written out by hand, one per card variant. Any other id is generated: its
    // category is id % 6 + 1 and its solar day is id % 28 + 1. For example, id 5 gives category 6
    // on 7月6日, which is the text cardName(5) expects, and id 6 gives category 1 on 7月7日.
    switch (id) {
    case 1:
        return R"({"id":1,"title":"妈妈生日","category":1,"tag":"家人","description":"妈妈的农历生日，记得订蛋糕",
                   "lunarMonth":8,"lunarDay":15,"repeatType":"YEARLY","repeatInterval":0,"daysDisplayText":"还有 5 天"})";
    case 2:
        return R"({"id":2,"title":"燃气费缴纳","category":3,"status":"COMPLETED","solarYear":2025,"solarMonth":6,
                   "solarDay":13,"repeatType":"NONE","daysDisplayText":"已过去 2 天"})";
    case 3:
        return R"({"id":3,"title":"一个很长很长的标题，用来看看卡片在标题换行以后是不是还整齐，以及省略号是不是出现在第三行的末尾而不是更早的地方","category":2,
                   "solarYear":2025,"solarMonth":6,"solarDay":20,"repeatType":"WEEKLY","repeatInterval":2,"description":" "})";
    case 4:
        return R"({"id":4,"title":"无分类的事","solarMonth":7,"solarDay":1,"repeatType":"DAILY","repeatInterval":3})";
    default:
        // QString::arg fills every %1 with the id, in the title and in daysDisplayText alike. The
        // two later arg calls then fill %2 (the category) and %3 (the day).
        return QStringLiteral(R"({"id":%1,"title":"事件%1","category":%2,"solarYear":2025,"solarMonth":7,"solarDay":%3,)"
                              R"("repeatType":"MONTHLY","daysDisplayText":"还有 %1 天"})")
            .arg(id)
            .arg(id % 6 + 1)
            .arg(id % 28 + 1)
            .toUtf8();
    }
}

// Stands in for the paged list endpoint over events 1 to 25, ten per page. A query with no page
// parameter reads as page 0.
ScriptedResponse listPage(const RecordedRequest &request)
{
    const QUrlQuery query(QString::fromUtf8(request.query));
    const int page = query.queryItemValue(QStringLiteral("page")).toInt();
    // Fully decoded, so percent-escaped Chinese search text is compared as characters.
    const QString search = query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
    const QString category = query.queryItemValue(QStringLiteral("category"));
    QList<int> ids;
    for (int id = 1; id <= 25; ++id) {
        const QByteArray json = eventJson(id);
        // The search only matches the start of a title, because the JSON must contain "title":"
        // immediately followed by the search text. For example, 事件2 matches events 2 and 20 to 25
        // but not 12.
        if (!search.isEmpty() && !QString::fromUtf8(json).contains(QStringLiteral("\"title\":\"") + search))
            continue;
        // The trailing comma makes category 1 match only the exact value. Event 4 has no category,
        // so it is dropped by any category filter.
        if (!category.isEmpty() && !json.contains("\"category\":" + category.toUtf8() + ","))
            continue;
        ids << id;
    }
    QByteArray body = R"({"content":[)";
    // A page past the end gives an empty slice, which yields an empty content array.
    const QList<int> slice = ids.mid(page * 10, 10);
    for (int i = 0; i < slice.size(); ++i)
        body += (i ? "," : "") + eventJson(slice.at(i));
    // With no filter, page 0 holds ids 1 to 10 and hasNext is true because 10 < 25. Page 2 holds
    // 21 to 25 and hasNext is false because 30 < 25 fails. The list therefore takes three requests
    // to reach its end.
    const bool hasNext = (page + 1) * 10 < ids.size();
    body += "],\"hasNext\":" + QByteArray(hasNext ? "true" : "false") + ",\"totalElements\":" + QByteArray::number(ids.size()) + "}";
    return ScriptedResponse::json(200, body);
}

// The fuller copy of event 1 that the detail screen fetches. It adds lunarYear, reminder configs
// and custom data. With the clock pinned at 2025-06-15, its nextReminderDate of 2025-06-16 reads
// as 明天 in detailShowsEverythingAndCopies.
const QByteArray kDetail = R"({"id":1,"title":"妈妈生日","category":1,"tag":"家人","description":"妈妈的农历生日，记得订蛋糕",
    "lunarYear":1960,"lunarMonth":8,"lunarDay":15,"repeatType":"YEARLY","repeatInterval":0,"daysDisplayText":"还有 5 天",
    "nextReminderDate":"2025-06-16T09:00:00","createdAt":"2025-01-02T03:04:05","updatedAt":"2025-02-03T04:05:06",
    "reminderConfigs":[{"reminderDays":1,"reminderTime":"09:00","reminderOrder":1,"sendSms":1,"sendWechat":1},
                       {"reminderDays":0,"reminderTime":"08:00","reminderOrder":2}],
    "customDataList":[{"dataKey":"礼物","dataValue":"羊绒围巾"},{"dataKey":"蛋糕店电话","dataValue":"021-5555-0101"}]})";

// Three records, one per status (SENT, SUBMITTED, FAILED). The detail test checks all three status
// texts and the count "3 条".
const QByteArray kRecords = R"([
    {"id":3,"eventId":1,"reminderDate":"2025-06-14T09:00:00","reminderType":"SMS","reminderTypeText":"短信","status":"SENT",
     "reminderDays":1,"reminderTime":"09:00","reminderOrder":1,"resultSummary":"发送成功"},
    {"id":2,"eventId":1,"reminderDate":"2025-06-13T08:00:00","reminderType":"VOICE","reminderTypeText":"电话",
     "status":"SUBMITTED","reminderDays":0,"reminderTime":"08:00","reminderOrder":2},
    {"id":1,"eventId":1,"reminderDate":"2024-09-16T09:00:00","reminderType":"WECHAT","reminderTypeText":"微信",
     "status":"FAILED","reminderDays":1,"reminderTime":"09:00","reminderOrder":1,"errorMessage":"用户未接听"}])";

} // namespace

// Each test gets a new session, navigator and root view over the same scripted server, which init
// clears first.
class EventsQmlTest : public QObject
{
    Q_OBJECT
    PinnedClock pin{QDateTime(QDate(2025, 6, 15), QTime(10, 0))};

    // Outlives the tests. init resets it and scripts its answers before the view is built, so the
    // view's first requests already have replies.
    ScriptedServer server;
    // Created after the server and destroyed before the next one is made, in closeView.
    std::unique_ptr<TestSession> session;
    std::unique_ptr<InstalledNavigator> navigator;
    std::unique_ptr<QQuickView> view; // built anew for each test, over that test's services

    // Returns every shown item with this accessible name, searching under the given item or, by
    // default, the whole view.
    QList<QQuickItem *> all(const QString &name, QQuickItem *under = nullptr) const
    {
        return A11y::shownNamed(under ? under : view->contentItem(), name);
    }

    // Returns the last shown match; the tests treat a null result as "not there". Taking the last
    // match means the newest screen wins when a pushed screen repeats a name found below it.
    QQuickItem *find(const QString &name) const { return A11y::lastShownNamed(view->contentItem(), name); }

    // Only the part of the item the user can see counts: inside the list's viewport.
    bool onScreen(QQuickItem *item) const
    {
        // Only the vertical extent is checked. An item spanning scene y -30 to 10 counts as on
        // screen; one whose top is at the window's height does not.
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return r.bottom() > 0 && r.top() < view->height();
    }

    // Returns whether the click could be delivered, so each caller wraps it in QVERIFY.
    bool click(QQuickItem *item) { return WindowInput::click(view.get(), item); }

    bool click(const QString &name) { return click(find(name)); }

    QString focusedName() const { return WindowInput::focusedName(view.get()); }

    // Looks for a visible popup that contains the confirmation question. It returns null when no
    // such dialog is open, so the same call checks both that a dialog opened and that it closed.
    QQuickItem *deleteDialog() const
    {
        for (QQuickItem *item : view->contentItem()->findChildren<QQuickItem *>()) {
            if (item->inherits("QQuickPopupItem") && item->isVisible() && !all(QStringLiteral("确定要删除这个事件吗？"), item).isEmpty())
                return item;
        }
        return nullptr;
    }

    // Returns the first visible item named eventList, or null when none is shown.
    QQuickItem *eventList() const
    {
        for (QQuickItem *item : view->contentItem()->findChildren<QQuickItem *>(QStringLiteral("eventList"))) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    // The view is released first, while the navigator and session it was built over still exist.
    void closeView()
    {
        view.reset();
        navigator.reset();
        session.reset();
    }

    void shot(const QString &name) { WindowInput::shot(view.get(), name); }

    // Fails unless the navigator's stack is exactly HomeScreen. It then waits for the search
    // field, which shows the list screen has loaded.
    void showList()
    {
        // Signed in before the root was made: it opened on the home screen.
        QCOMPARE(Services::navigator()->screens(), QStringList({QStringLiteral("HomeScreen")}));
        QTRY_VERIFY(find(QStringLiteral("搜索事件名")));
    }

    // The accessible names of four cards. A solar date with a year ends with that year; dates
    // without one, and the lunar card, end at the day. Any other id yields an empty string.
    QString cardName(int id) const
    {
        static const QHash<int, QString> names{{1, QStringLiteral("妈妈生日，农历 · 八月十五")},
                                               {2, QStringLiteral("燃气费缴纳，阳历 · 6月13日 2025年")},
                                               {4, QStringLiteral("无分类的事，阳历 · 7月1日")},
                                               {5, QStringLiteral("事件5，阳历 · 7月6日 2025年")}};
        return names.value(id);
    }

    // Every card the list has built, by its row: what it says and the event it acts on.
    struct BuiltCard {
        QQuickItem *item;
        int row;
        QString name;
        qint64 id;
    };
    // Returns nothing when there is no visible list or it has no content item. Children that are
    // hidden or carry no cardData (non-card items) are skipped.
    QList<BuiltCard> builtCards() const
    {
        QList<BuiltCard> cards;
        QQuickItem *list = eventList();
        auto *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!content)
            return cards;
        for (QQuickItem *child : content->childItems()) {
            if (!child->isVisible() || !child->property("cardData").isValid())
                continue;
            // Kept aside for reuse, not in the list.
            QQuickItem *atRow = nullptr;
            // A delegate that itemAtIndex does not return for its own index is pooled rather than
            // placed at a row, so it is skipped.
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, atRow),
                                      Q_ARG(int, child->property("index").toInt()));
            if (atRow != child)
                continue;
            cards.append({child, child->property("index").toInt(), A11y::nameOf(child),
                          child->property("cardData").value<EventCardData>().id});
        }
        return cards;
    }

private Q_SLOTS:
    // Installed once for the whole run, before any view exists.
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    // Builds each test's starting state in a fixed order. Every warning fails the test, the server
    // is cleared and the old view is closed, and a fresh session signs in. Answers are scripted
    // next, and only then is the root shown, so it opens on the home screen and its first page
    // request is answered.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        server.reset();
        closeView();
        session = std::make_unique<TestSession>(server);
        navigator = std::make_unique<InstalledNavigator>();
        signInThrough(server);
        ScreenScripts::answer(server, "GET", "/api/auth/me", 200, kMe);
        // A handler rather than a fixed answer, so paging, search and category filters each get a
        // matching reply.
        server.on("GET", "/api/event/getActive/page", listPage);
        ScreenScripts::answer(server, "GET", "/api/event/get/1", 200, kDetail);
        ScreenScripts::answer(server, "GET", "/api/event/1/reminder-records", 200, kRecords);
        view = WindowInput::showRoot();
        QVERIFY(view);
    }

    void cleanupTestCase() { closeView(); }

    // Cards 1 and 2 fit in the first screenful. Card 4 exists only once the list is scrolled near
    // row 3.
    void listShowsEveryControlByName()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        for (const char *name : {"消息中心", "添加事件", "搜索事件名", "全部", "重要日子", "工作事业", "生活琐务", "健康管理",
                                 "学习成长", "社交/家庭"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        for (int id : {1, 2})
            QVERIFY2(find(cardName(id)), qPrintable(cardName(id)));
        // Cards further down are built as they scroll into view.
        QMetaObject::invokeMethod(eventList(), "positionViewAtIndex", Q_ARG(int, 3), Q_ARG(int, 2 /* Contain */));
        QTRY_VERIFY(find(cardName(4)));
        QMetaObject::invokeMethod(eventList(), "positionViewAtBeginning");
        QQuickItem *card = find(cardName(1));
        // Exactly one edit and one delete button belong to each card.
        QCOMPARE(all(QStringLiteral("编辑"), card).size(), 1);
        QCOMPARE(all(QStringLiteral("删除"), card).size(), 1);
        shot(QStringLiteral("list"));
        view->resize(400, 600);
        shot(QStringLiteral("list-400x600"));
    }

    // The app bar's slogan at several widths: its pixels are those of a plain text of the whole
    // slogan, elided as such a text elides, and it keeps its accessible name.
    void sloganDrawsAsItsText_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("window's width") << 400;
        QTest::newRow("narrowest whole") << 314;
        QTest::newRow("elided by a pixel") << 313;
        QTest::newRow("elided") << 260;
    }

    // Takes one grab of the window with the real slogan, then lays a plain Text over the same
    // rectangle and takes a second grab. The two images are compared inside that rectangle only.
    void sloganDrawsAsItsText()
    {
        QFETCH(int, width);
        const QString words = QStringLiteral("不错过任何一个重要的日子 ✨");
        showList();
        view->resize(width, 800);
        QTRY_COMPARE(view->contentItem()->width(), qreal(width));
        QQuickItem *slogan = find(words);
        QVERIFY(slogan);
        shot(QStringLiteral("slogan-%1").arg(width));
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("text is drawn alike only by the software renderer");
        // Gives the view time to render the new size before the grab.
        QTest::qWait(50);
        const QImage shown = view->grabWindow();
        // The plain text, on the bar's white, laid over the slogan.
        const QRectF area = slogan->mapRectToScene(QRectF(0, 0, slogan->width(), slogan->height()));
        QQmlComponent component(view->engine());
        // The overlay uses the same size, colours and ElideRight as the expected plain text. Its z
        // of 100 puts it above the slogan.
        component.setData(QStringLiteral("import QtQuick\nimport Mirelune\nRectangle { z: 100; color: Theme.white;"
                                         " Text { anchors.fill: parent; text: \"%1\"; font.pixelSize: 13;"
                                         " color: Theme.slogan; elide: Text.ElideRight } }")
                              .arg(words)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/Mirelune/tests/Slogan.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *plain = qobject_cast<QQuickItem *>(object.get());
        plain->setParentItem(view->contentItem());
        plain->setPosition(area.topLeft());
        plain->setSize(area.size());
        QTest::qWait(50);
        const QImage expected = view->grabWindow();
        // Rounded outward to whole pixels so both grabs are cut to the same rectangle.
        const QRect pixels = area.toAlignedRect();
        QCOMPARE(shown.copy(pixels), expected.copy(pixels));
    }

    // The 25 events take three pages. The first loads on open, and each jump to the end fetches
    // one more while the 正在加载更多 footer shows.
    void scrollingToTheEndLoadsEveryPage()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        QQuickItem *list = eventList();
        QVERIFY(list);
        // Each time the view reaches the end, the next page comes.
        for (int requests : {2, 3}) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            QTRY_COMPARE(server.requestsTo("/api/event/getActive/page").size(), requests);
            QTRY_VERIFY(!find(QStringLiteral("正在加载更多...")));
        }
        QTRY_VERIFY(find(QStringLiteral("没有更多了")));
        // Once hasNext was false, reaching the end again sends no request; the final count stays
        // 3.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(onScreen(find(QStringLiteral("没有更多了"))));
        // The last event, 25, is on day 25 % 28 + 1 = 26.
        QVERIFY(find(QStringLiteral("事件25，阳历 · 7月26日 2025年")));
        shot(QStringLiteral("list-end"));
        QCOMPARE(server.requestsTo("/api/event/getActive/page").size(), 3);
    }

    // A filter changed after the list was paged to its end: every card built says what the
    // server answered for its row, and a tap or a deletion acts on the event the card shows.
    void filterAfterTheEndShowsTheAnswer()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        QQuickItem *list = eventList();
        for (int requests : {2, 3}) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            QTRY_COMPARE(server.requestsTo("/api/event/getActive/page").size(), requests);
            QTRY_VERIFY(!find(QStringLiteral("正在加载更多...")));
        }
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(find(QStringLiteral("没有更多了")));

        QVERIFY(click(QStringLiteral("重要日子")));
        QTRY_COMPARE(server.requestsTo("/api/event/getActive/page").size(), 4);
        QTRY_VERIFY(find(QStringLiteral("没有更多了")));
        // The server's answer for category 1.
        const QList<qint64> ids{1, 6, 12, 18, 24};
        QStringList names;
        for (qint64 id : ids)
            names << (id == 1 ? cardName(1) : QStringLiteral("事件%1，阳历 · 7月%2日 2025年").arg(id).arg(id % 28 + 1));
        // The list's state object holds the model rows. Its ids are compared with the server's
        // answer before the built cards are checked against them.
        auto *state = list->parent()->findChild<ListScreenState *>();
        QVERIFY(state);
        QList<qint64> loaded;
        for (const QVariant &item : state->events()->items())
            loaded << item.value<EventCardData>().id;
        QCOMPARE(loaded, ids);
        QTRY_VERIFY(!builtCards().isEmpty());
        // Each built card's row must point into the filtered answer and show the name and id of
        // that row, not stale data from the unfiltered list.
        for (const BuiltCard &card : builtCards()) {
            QVERIFY2(card.row >= 0 && card.row < ids.size(), qPrintable(card.name));
            QCOMPARE(card.name, names.at(card.row));
            QCOMPARE(card.id, ids.at(card.row));
        }
        for (const QString &name : names)
            QVERIFY2(find(name), qPrintable(name));
        shot(QStringLiteral("list-filtered"));
        // Resized back to 800 so the second card is in view again before it is tapped.
        view->resize(400, 600);
        shot(QStringLiteral("list-filtered-400x600"));
        view->resize(400, 800);
        QTRY_VERIFY(onScreen(find(names.at(1))));

        // A tap opens the event the card shows.
        QQuickItem *tapped = find(names.at(1));
        QVERIFY(onScreen(tapped));
        QVERIFY(click(tapped));
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("EventDetailScreen"));
        // names.at(1) is event 6, so the detail must show 事件6 and fetch /get/6.
        QTRY_VERIFY(find(QStringLiteral("事件6")));
        QTRY_COMPARE(server.requestsTo("/api/event/get/6").size(), 1);
        QVERIFY(click(QStringLiteral("返回")));
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("HomeScreen"));

        // Its delete button deletes that event and no other.
        ScreenScripts::answer(server, "DELETE", "/api/event/delete/12", 200, R"({"message":"删除成功"})");
        // names.at(2) is event 12, the only event whose deletion is scripted.
        QVERIFY(click(all(QStringLiteral("删除"), find(names.at(2))).value(0)));
        QTRY_VERIFY(deleteDialog());
        QVERIFY(click(all(QStringLiteral("删除"), deleteDialog()).value(0)));
        QTRY_VERIFY(!deleteDialog());
        QTRY_VERIFY(!find(names.at(2)));
        // Counts every DELETE the server saw, to prove that no other event was removed.
        int deletions = 0;
        for (const RecordedRequest &request : server.requests())
            deletions += request.method == "DELETE";
        QCOMPARE(deletions, 1);
        QCOMPARE(server.requestsTo("/api/event/delete/12").size(), 1);
        // After the deletion the rows have moved up, so each card is compared with whatever its
        // row now holds in the model.
        for (const BuiltCard &card : builtCards()) {
            QCOMPARE(card.name, state->events()->itemAt<EventCardData>(card.row).accessibleName);
            QVERIFY(card.id != 12);
        }
    }

    // Results arriving while the user types leave the keyboard in the search field.
    void typingGoesOnAfterResultsArrive()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        QVERIFY(click(QStringLiteral("搜索事件名")));
        QQuickItem *field = find(QStringLiteral("搜索事件名"));
        QVERIFY(field->hasActiveFocus());
        WindowInput::typeText(view.get(), QStringLiteral("事件"));
        // One load on open and one per typed character make three page requests. Both 事 and 事件
        // match events 5 to 25 by title prefix, but not event 1.
        QTRY_COMPARE(server.requestsTo("/api/event/getActive/page").size(), 3);
        QTRY_VERIFY(find(QStringLiteral("事件5，阳历 · 7月6日 2025年")));
        QVERIFY(!find(cardName(1)));
        QVERIFY(field->hasActiveFocus());

        // Typing "2" narrows the prefix to 事件2, which keeps events 2 and 20 to 25. Event 20 falls
        // on 20 % 28 + 1 = 21.
        WindowInput::typeText(view.get(), QStringLiteral("2"));
        QTRY_VERIFY(find(QStringLiteral("事件20，阳历 · 7月21日 2025年")));
        QTRY_VERIFY(!find(QStringLiteral("事件5，阳历 · 7月6日 2025年")));
        QCOMPARE(field->property("text").toString(), QStringLiteral("事件2"));
        QVERIFY(field->hasActiveFocus());
        shot(QStringLiteral("list-search"));
        // Backspace returns the prefix to 事件, so event 5 comes back and the field keeps its focus.
        QTest::keyClick(view.get(), Qt::Key_Backspace);
        QCOMPARE(field->property("text").toString(), QStringLiteral("事件"));
        QTRY_VERIFY(find(QStringLiteral("事件5，阳历 · 7月6日 2025年")));
        QVERIFY(field->hasActiveFocus());
    }

    // A backend that ignores paging: thousands of events in one bare array are all listed, the
    // list builds only the cards in view, and the next page, the same events again, adds none.
    void bareArrayOfEveryEvent()
    {
        // Events 5 to 3004. The local "all" hides the member function all for the rest of this
        // test.
        constexpr int kEvents = 3000;
        QByteArray all = "[";
        for (int id = 5; id < 5 + kEvents; ++id)
            all += (id > 5 ? "," : "") + eventJson(id);
        all += "]";
        // The same bare array answers every page request, including the second one sent at the
        // end.
        ScreenScripts::answer(server, "GET", "/api/event/getActive/page", 200, all);
        showList();
        QTRY_VERIFY(find(QStringLiteral("事件5，阳历 · 7月6日 2025年")));
        QQuickItem *list = eventList();
        auto *state = list->parent()->findChild<ListScreenState *>();
        // All 3000 rows reach the model, but fewer than 30 cards are built.
        QCOMPARE(state->events()->count(), kEvents);
        QVERIFY2(builtCards().size() < 30, qPrintable(QString::number(builtCards().size())));

        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE(server.requestsTo("/api/event/getActive/page").size(), 2);
        QTRY_VERIFY(find(QStringLiteral("没有更多了")));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        const int last = 5 + kEvents - 1;
        // The last id is 3004, whose day is 3004 % 28 + 1 = 9.
        QTRY_VERIFY(find(QStringLiteral("事件%1，阳历 · 7月%2日 2025年").arg(last).arg(last % 28 + 1)));
        // The count stays 3000 after the second answer repeats the same events, so no duplicate
        // rows were added.
        QCOMPARE(state->events()->count(), kEvents);
        QVERIFY2(builtCards().size() < 30, qPrintable(QString::number(builtCards().size())));
        for (const BuiltCard &card : builtCards())
            QCOMPARE(card.id, qint64(5 + card.row));
        QCOMPARE(server.requestsTo("/api/event/getActive/page").size(), 2);
    }

    // Leap months by name on the card and the detail; numbers no lunar date has read 日期无效.
    void leapMonthAndImpossibleDates()
    {
        // A lunarMonth of -6 is the leap sixth month; it reads 闰六月 on the card.
        const QByteArray leap = R"({"id":30,"title":"爷爷生日（闰月）","category":1,"tag":"家人","description":"闰六月出生",
            "lunarMonth":-6,"lunarDay":12,"repeatType":"YEARLY","daysDisplayText":"还有 40 天"})";
        // Month 13 is no lunar month, so both the card and the detail read 日期无效.
        const QByteArray impossible = R"({"id":31,"title":"坏日期","category":3,"lunarYear":2025,"lunarMonth":13,
            "lunarDay":30,"repeatType":"NONE"})";
        ScreenScripts::answer(server, "GET", "/api/event/getActive/page", 200,
                              R"({"content":[)" + leap + "," + impossible + R"(],"hasNext":false,"totalElements":2})");
        QByteArray detail = leap;
        // Only the detail copy gets a year, by inserting lunarYear in front of the one lunarMonth
        // key. The list card of the same event therefore has no year.
        detail.replace(R"("lunarMonth")", R"("lunarYear":2025,"lunarMonth")");
        ScreenScripts::answer(server, "GET", "/api/event/get/30", 200, detail);
        ScreenScripts::answer(server, "GET", "/api/event/30/reminder-records", 200, "[]");
        ScreenScripts::answer(server, "GET", "/api/event/get/31", 200, impossible);
        ScreenScripts::answer(server, "GET", "/api/event/31/reminder-records", 200, "[]");
        showList();
        QTRY_VERIFY(find(QStringLiteral("爷爷生日（闰月），农历 · 闰六月十二")));
        QVERIFY(find(QStringLiteral("坏日期，农历 · 日期无效")));
        shot(QStringLiteral("list-leap"));
        view->resize(400, 600);
        shot(QStringLiteral("list-leap-400x600"));
        view->resize(400, 800);

        QVERIFY(click(QStringLiteral("爷爷生日（闰月），农历 · 闰六月十二")));
        // The fetched copy has the year: 2025's leap sixth month, its 12th a Tuesday.
        QTRY_VERIFY(find(QStringLiteral("农历 · 闰六月十二 2025年 · 星期二")));
        shot(QStringLiteral("detail-leap"));
        view->resize(400, 600);
        shot(QStringLiteral("detail-leap-400x600"));
        view->resize(400, 800);
        QVERIFY(click(QStringLiteral("返回")));
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("HomeScreen"));

        QVERIFY(click(QStringLiteral("坏日期，农历 · 日期无效")));
        // The day-count section also reads 日期无效 for this event.
        QTRY_VERIFY(find(QStringLiteral("按天计时：日期无效")));
        QVERIFY(find(QStringLiteral("农历 · 日期无效")));
        shot(QStringLiteral("detail-invalid"));
        QVERIFY(click(QStringLiteral("返回")));
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("HomeScreen"));
    }

    void searchAndFilterShowTheirStates()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        QVERIFY(click(QStringLiteral("搜索事件名")));
        // Each character goes in as a key event with no key code and its text, the way input of
        // non-Latin text arrives.
        for (const QChar c : QStringLiteral("无此事"))
            QTest::sendKeyEvent(QTest::Click, view.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTRY_VERIFY(find(QStringLiteral("暂无相关事件")));
        QVERIFY(find(QStringLiteral("点击右下角的 + 添加事件"))); // how to make one
        QVERIFY(find(QStringLiteral("搜索事件名"))->hasActiveFocus());
        shot(QStringLiteral("list-empty"));
        // One load on open plus three characters makes four page requests.
        QCOMPARE(server.requestsTo("/api/event/getActive/page").size(), 4); // one per character

        // Three backspaces empty the field, which brings the full list back, event 1 included.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view.get(), Qt::Key_Backspace);
        QTRY_VERIFY(find(cardName(1)));
        // The filter row scrolls sideways to a button that takes the focus.
        find(QStringLiteral("健康管理"))->forceActiveFocus();
        QVERIFY(click(QStringLiteral("健康管理")));
        QTRY_VERIFY(!find(cardName(1)));
        // Event 9 has category 9 % 6 + 1 = 4, which is among those the 健康管理 filter lists.
        QTRY_VERIFY(find(QStringLiteral("事件9，阳历 · 7月10日 2025年")));
        QVERIFY(A11y::attachedOf(find(QStringLiteral("健康管理")))->property("checked").toBool());
        QVERIFY(!A11y::attachedOf(find(QStringLiteral("全部")))->property("checked").toBool());

        // From here on the page endpoint answers 500, so choosing 全部 shows the error state and
        // drops the previous cards.
        ScreenScripts::answer(server, "GET", "/api/event/getActive/page", 500, R"({"message":"服务器错误"})");
        find(QStringLiteral("全部"))->forceActiveFocus();
        QVERIFY(click(QStringLiteral("全部")));
        QTRY_VERIFY(find(QStringLiteral("加载失败，请重试")));
        QVERIFY(!find(QStringLiteral("事件9，阳历 · 7月10日 2025年")));
        shot(QStringLiteral("list-error"));

        // Each reply is held by the server until released, which keeps the list in its loading
        // state long enough to be seen and captured.
        server.on("GET", "/api/event/getActive/page",
                  [](const RecordedRequest &request) { return ScriptedResponse::held(200, listPage(request).body); });
        QVERIFY(click(QStringLiteral("重要日子")));
        QTRY_VERIFY(find(QStringLiteral("加载中")));
        shot(QStringLiteral("list-loading"));
        QTRY_COMPARE(server.heldCount(), 1);
        server.release(0); // nothing left in flight when the session ends
        QTRY_VERIFY(find(cardName(1)));
    }

    // Cancel is tried first and must leave the card in place. A confirmed delete then removes it.
    void deletingWithTheMouse()
    {
        showList();
        QTRY_VERIFY(find(cardName(2)));
        ScreenScripts::answer(server, "DELETE", "/api/event/delete/2", 200, R"({"message":"删除成功"})");
        QVERIFY(click(all(QStringLiteral("删除"), find(cardName(2))).value(0)));
        QTRY_VERIFY(deleteDialog());
        QVERIFY(!all(QStringLiteral("删除事件"), deleteDialog()).isEmpty());
        shot(QStringLiteral("delete-dialog"));
        QVERIFY(click(all(QStringLiteral("取消"), deleteDialog()).value(0)));
        QTRY_VERIFY(!deleteDialog());
        QVERIFY(find(cardName(2)));

        QVERIFY(click(all(QStringLiteral("删除"), find(cardName(2))).value(0)));
        QTRY_VERIFY(deleteDialog());
        QSignalSpy shown(&Services::messages(), &Messages::shown);
        QVERIFY(click(all(QStringLiteral("删除"), deleteDialog()).value(0)));
        QTRY_VERIFY(!deleteDialog());
        QTRY_VERIFY(!find(cardName(2)));
        // Exactly one message is shown, and it carries the server's 删除成功 text.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("删除成功"));
        QCOMPARE(server.requestsTo("/api/event/delete/2").size(), 1);
        // The card is removed without reloading the list; only the page request made on open was
        // sent.
        QCOMPARE(server.requestsTo("/api/event/getActive/page").size(), 1);
    }

    // Covers the whole list by keyboard alone: search, Tab order, delete, opening a card and
    // coming back.
    void keyboardAlone()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        // Ctrl+F: the search field.
        QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(find(QStringLiteral("搜索事件名"))->hasActiveFocus());
        // Tab: the first card, its edit and delete buttons, the next card.
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(focusedName(), cardName(1));
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("编辑"));
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("删除"));
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(focusedName(), cardName(2));
        shot(QStringLiteral("list-keyboard"));

        // Delete asks; Esc closes the dialog and nothing is deleted.
        QTest::keyClick(view.get(), Qt::Key_Delete);
        QTRY_VERIFY(deleteDialog());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!deleteDialog());
        QVERIFY(server.requestsTo("/api/event/delete/2").isEmpty());
        // Closing the dialog with Esc puts the focus back on the card it was opened from.
        QCOMPARE(focusedName(), cardName(2));

        // Enter opens the detail of the focused card; Esc comes back.
        QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), cardName(1));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("EventDetailScreen"));
        QTRY_VERIFY(find(QStringLiteral("事件详情")));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("HomeScreen"));
        QVERIFY(find(cardName(1)));
        QCOMPARE(server.requestsTo("/api/event/getActive/page").size(), 1); // nothing reloads
    }

    // Opens event 1's detail and finds the custom row 蛋糕店电话. Exactly one Text inside it must carry
    // the label, and that label must lay out on a single line.
    void detailLabelKeepsToOneLine()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        QVERIFY(click(find(cardName(1))));
        QTRY_VERIFY(find(QStringLiteral("蛋糕店电话：021-5555-0101")));
        int labels = 0;
        for (QQuickItem *item : find(QStringLiteral("蛋糕店电话：021-5555-0101"))->findChildren<QQuickItem *>()) {
            if (item->inherits("QQuickText") && item->property("text").toString() == QStringLiteral("蛋糕店电话：")) {
                QCOMPARE(item->property("lineCount").toInt(), 1);
                ++labels;
            }
        }
        QCOMPARE(labels, 1);
    }

    // Walks through the whole detail of event 1: every section and record, copying by keyboard and
    // mouse, a failed and an empty record reload, and the way back.
    void detailShowsEverythingAndCopies()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        QVERIFY(click(find(cardName(1))));
        QTRY_VERIFY(find(QStringLiteral("事件详情")));
        // The fetched copy replaces the card's event: it has the year, so the weekday shows.
        QTRY_VERIFY(find(QStringLiteral("农历 · 八月十五 1960年 · 星期三")));
        for (const char *name :
             {"返回", "妈妈生日", "每年重复", "65 周岁 · 虚岁 66", "妈妈的农历生日，记得订蛋糕", "下次: 2025-06-16 周一（明天）",
              "创建时间: 2025-01-02 03:04:05", "更新时间: 2025-02-03 04:05:06", "计时信息", "常规计时：还有 5 天",
              "提醒配置", "提醒1：提前1天 09:00 （短信、微信）", "提醒2：当天 08:00 ", "自定义信息", "礼物：羊绒围巾",
              "事件通知记录", "刷新"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        // Records load separately from the detail, so the count is awaited on its own.
        QTRY_VERIFY(find(QStringLiteral("3 条")));
        for (const char *name : {"2025-06-14 09:00 · 短信", "成功", "发送成功", "发送中", "已提交运营商，等待送达回执", "失败",
                                 "用户未接听"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        shot(QStringLiteral("detail"));
        view->resize(400, 600);
        shot(QStringLiteral("detail-400x600"));
        view->resize(400, 800);
        QQuickItem *flick = view->contentItem()->findChild<QQuickItem *>(QStringLiteral("detailFlick"));
        QVERIFY(flick);
        // Scrolled to the bottom so the records list is in the shot, then back to the top.
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        shot(QStringLiteral("detail-records"));
        flick->setProperty("contentY", 0);

        // Enter on a focused row copies it (the view follows the focus), and so does a click.
        QSignalSpy shown(&Services::messages(), &Messages::shown);
        find(QStringLiteral("提醒1：提前1天 09:00 （短信、微信）"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Return);
        // Only the value after the label is copied, not the whole row name.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("提前1天 09:00 （短信、微信）"));
        find(QStringLiteral("礼物：羊绒围巾"))->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(click(QStringLiteral("礼物：羊绒围巾")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("羊绒围巾"));
        // One message for each copy. The first one reads 复制成功.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("复制成功"));

        // The records endpoint now fails, so the refresh replaces the list with 加载提醒记录失败 and the
        // count disappears.
        ScreenScripts::answer(server, "GET", "/api/event/1/reminder-records", 500, "{}");
        find(QStringLiteral("刷新"))->forceActiveFocus(); // the keyboard brings it into view
        QVERIFY(click(QStringLiteral("刷新")));
        QTRY_VERIFY(find(QStringLiteral("加载提醒记录失败")));
        QVERIFY(!find(QStringLiteral("3 条")));
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        shot(QStringLiteral("detail-records-failed"));
        // An empty array makes the retry show the empty-records text.
        ScreenScripts::answer(server, "GET", "/api/event/1/reminder-records", 200, "[]");
        QVERIFY(click(QStringLiteral("重新加载")));
        QTRY_VERIFY(find(QStringLiteral("暂无提醒记录\n触发提醒后会在此显示发送历史")));
        shot(QStringLiteral("detail-records-empty"));

        QVERIFY(click(QStringLiteral("返回")));
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("HomeScreen"));
    }

    // The list's scroll handle follows the pointer: pressed at the top of the right edge and
    // dragged down, the list scrolls down with it (dragging the list itself moves it the other way).
    void scrollHandleDrags()
    {
        showList();
        QTRY_VERIFY(find(cardName(1)));
        QQuickItem *list = eventList();
        QVERIFY(list);
        // The content must be more than twice the list's height so the handle has room to travel.
        QTRY_VERIFY(list->property("contentHeight").toReal() > 2 * list->height());
        const qreal before = list->property("contentY").toReal();
        // The press point is 5 px inside the list's right edge and 10 px below its top.
        const QPoint top = list->mapToScene(QPointF(list->width() - 5, 10)).toPoint();
        QTest::mousePress(view.get(), Qt::LeftButton, {}, top);
        // The pointer moves down in ten steps of 20 px, 200 px in all. The list must scroll by
        // more than 100.
        for (int dy = 20; dy <= 200; dy += 20)
            QTest::mouseMove(view.get(), top + QPoint(0, dy));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, top + QPoint(0, 200));
        QVERIFY2(list->property("contentY").toReal() > before + 100,
                 qPrintable(QStringLiteral("contentY %1").arg(list->property("contentY").toReal())));
        // Moves the pointer off the handle after the release.
        QTest::mouseMove(view.get(), QPoint(view->width() / 2, view->height() / 2)); // off the handle
    }
};

// Creates the application and runs every private slot as a test. The included .moc file is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(EventsQmlTest)
#include "tst_events_qml.moc"
