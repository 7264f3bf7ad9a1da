// The calendar tab as a user meets it: the real root view, controls found by their accessible
// names, mouse, keyboard and swipes; any QML warning fails.
#include "calendar_screen.h"
#include "pinned_clock.h"
#include "accessible_items.h"
#include "console_capture.h"
#include "main.h"
#include "screen_test_support.h"
#include "window_input.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

class CalendarQmlTest : public QObject
{
    Q_OBJECT
    std::optional<PinnedClock> pin;

    ScriptedServer server;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<InstalledNavigator> navigator;
    std::unique_ptr<QQuickView> view; // built anew for each test, over that test's services
    int daysStatus = 200;
    int eventsStatus = 200;

    // Shown and inside the window (pages of the calendar beside the one on show are clipped away).
    bool onScreen(QQuickItem *item) const
    {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QPointF centre = box.center();
        for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
            if (p->clip() && !p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).contains(centre))
                return false;
        }
        return QRectF(QPointF(0, 0), view->size()).contains(centre);
    }

    QQuickItem *find(const QString &name) const
    {
        const QList<QQuickItem *> found =
            A11y::shownNamed(view->contentItem(), name, [this](QQuickItem *item) { return onScreen(item); });
        return found.isEmpty() ? nullptr : found.constLast();
    }

    bool click(const QString &name)
    {
        QQuickItem *item = find(name);
        if (!item)
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    // A drag by the mouse from the centre of the named item, in small steps.
    void drag(const QString &name, QPoint by)
    {
        QQuickItem *item = find(name);
        QVERIFY2(item, qPrintable(name));
        const QPoint from = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(view.get(), from + by * i / 10, 16);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, from + by, 16);
    }

    CalendarScreenState *state() const
    {
        auto *loader = view->contentItem()->findChild<QQuickItem *>(QStringLiteral("tabScreen"));
        return loader ? view->contentItem()->findChild<CalendarScreenState *>() : nullptr;
    }

    void shot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("MIRELUNE_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QTest::qWait(400); // let transitions settle for the picture only
        view->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    void scriptCalendar()
    {
        server.on("GET", "/api/event/calendar/days", [this](const RecordedRequest &r) {
            const QUrlQuery q(QString::fromUtf8(r.query));
            if (daysStatus != 200)
                return ScriptedResponse::json(daysStatus, R"({"message":"日历坏了"})");
            return ScriptedResponse::json(200, R"({"days":[8,15]})");
        });
        server.on("GET", "/api/event/calendar/events", [this](const RecordedRequest &r) {
            const QUrlQuery q(QString::fromUtf8(r.query));
            if (eventsStatus != 200)
                return ScriptedResponse::json(eventsStatus, R"({"message":"日历坏了"})");
            const QString day = q.queryItemValue(QStringLiteral("day"));
            if (day != QLatin1String("8") && day != QLatin1String("15"))
                return ScriptedResponse::json(200, "[]");
            const QString title = q.queryItemValue(QStringLiteral("month")) + QLatin1Char('-') + day;
            return ScriptedResponse::json(
                200, QStringLiteral(R"([{"id":1,"title":"%1","category":2,"description":"带上材料","reminder":"提前1天 09:00",)"
                                    R"("tag":""},{"id":2,"title":"%1 晚饭","category":6,"tag":"家人"}])")
                         .arg(title)
                         .toUtf8());
        });
    }

    // Signs in on 8 March 2026 and opens the calendar tab.
    void openCalendar()
    {
        pin.emplace(QDateTime(QDate(2026, 3, 8), QTime(10, 0)));
        signInThrough(server);
        scriptCalendar();
        Services::navigator()->start(QStringLiteral("/"));
        QTRY_VERIFY(find(QStringLiteral("日历")));
        QVERIFY(click(QStringLiteral("日历")));
        QTRY_VERIFY(find(QStringLiteral("上个月")));
        QTRY_VERIFY(state());
    }

    QString heading() const { return state() ? state()->heading() : QString(); }

    // The view goes first: its singletons are the services below it.
    void closeView()
    {
        view.reset();
        navigator.reset();
        session.reset();
    }

private Q_SLOTS:
    void initTestCase() { ConsoleCapture::install(); }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        server.reset();
        daysStatus = eventsStatus = 200;
        closeView();
        session = std::make_unique<TestSession>(server);
        navigator = std::make_unique<InstalledNavigator>();
        view = std::make_unique<QQuickView>();
        const QString size = qEnvironmentVariable("MIRELUNE_WINDOW", QStringLiteral("400x800"));
        view->resize(size.section(QLatin1Char('x'), 0, 0).toInt(), size.section(QLatin1Char('x'), 1, 1).toInt());
        mirelune_install_root(view.get());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void cleanup() { pin.reset(); }

    void cleanupTestCase() { closeView(); }

    void opensOnTodayWithItsEvents()
    {
        openCalendar();
        for (const char *name : {"2026年", "上个月", "3月", "下个月", "每天重复", "今天", "3月8日的事件", "2个事件",
                                 "3月8日，有事件", "3月15日，有事件", "3月9日", "3-8", "3-8 晚饭", "带上材料", "工作事业",
                                 "家人", "提前1天 09:00"})
            QTRY_VERIFY2(find(QString::fromUtf8(name)), name);
        QVERIFY(!find(QStringLiteral("这一天没有事件")));
        QVERIFY(!find(QStringLiteral("4月8日"))); // the next page is not on screen
        shot(QStringLiteral("calendar-month"));
    }

    void tappingADayListsItsEvents_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a day with events") << "3月15日，有事件" << "3月15日的事件" << "3-15";
        QTest::newRow("a day without") << "3月9日" << "3月9日的事件" << "这一天没有事件";
    }

    void tappingADayListsItsEvents()
    {
        QFETCH(QString, cell);
        QFETCH(QString, heading);
        QFETCH(QString, shown);
        openCalendar();
        QTRY_VERIFY(find(QStringLiteral("3-8")));
        QVERIFY(click(cell));
        QTRY_VERIFY(find(heading));
        QTRY_VERIFY(find(shown));
        QVERIFY(!find(QStringLiteral("3-8")));
        shot(QStringLiteral("calendar-") + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // The bar's controls sit side by side inside the window, with the widest month label too;
    // what a control draws (a switch's track, a pill) counts, not only its own box.
    void barControlsStayApart()
    {
        openCalendar();
        QTRY_VERIFY(find(QStringLiteral("3-8")));
        const auto drawn = [](QQuickItem *item) {
            QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *parent) {
                for (QQuickItem *child : parent->childItems()) {
                    if (!child->isVisible() || child->width() <= 0 || child->height() <= 0)
                        continue;
                    box |= child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
                    walk(child);
                }
            };
            walk(item);
            return box;
        };
        // The first control out of place (or past the window's edge), empty when none.
        const auto misplaced = [&](const QStringList &names) {
            qreal right = 0;
            for (const QString &name : names) {
                QQuickItem *item = find(name);
                if (!item)
                    return name + QStringLiteral(" missing");
                const QRectF box = drawn(item);
                if (box.left() < right)
                    return name;
                right = box.right();
            }
            return right <= view->width() ? QString() : QStringLiteral("past the edge");
        };
        for (int month : {3, 12}) {
            state()->selectMonth(month);
            const QString monthText = QStringLiteral("%1月").arg(month);
            // The bar lays out on the next polish: wait for it rather than read a stale layout.
            QTRY_VERIFY(find(monthText));
            QTRY_COMPARE(find(monthText)->width(), find(monthText)->implicitWidth());
            QTRY_COMPARE(misplaced({"2026年", "上个月", monthText, "下个月", "每天重复", "今天"}), QString());
        }
        shot(QStringLiteral("calendar-december"));
    }

    // The last week row shows whole above the day list, in months of five and six rows.
    void lastWeekRowIsWhole_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("lastCell");
        QTest::newRow("five rows") << 3 << "3月29日";
        QTest::newRow("six rows") << 5 << "5月31日";
    }

    void lastWeekRowIsWhole()
    {
        QFETCH(int, month);
        QFETCH(QString, lastCell);
        openCalendar();
        QTRY_VERIFY(find(QStringLiteral("3-8")));
        state()->selectMonth(month);
        const QString heading = QStringLiteral("%1月8日的事件").arg(month);
        QTRY_VERIFY(find(heading));
        const auto bottomOf = [](QQuickItem *item) { return item->mapToScene(QPointF(0, item->height())).y(); };
        auto *pages = view->contentItem()->findChild<QQuickItem *>(QStringLiteral("calendarPages"));
        QVERIFY(pages);
        // Once the page has its height, its last row ends where the page does.
        QTRY_VERIFY(find(lastCell) && bottomOf(find(lastCell)) == bottomOf(pages));
        // The heading's row starts under the divider that closes the calendar's white area.
        QVERIFY(bottomOf(find(lastCell)) <= find(heading)->parentItem()->mapToScene(QPointF(0, 0)).y() - 1);
    }

    // Arrows, Page Up/Down, Home: the selected day and the page follow the keyboard alone. Enter
    // opens the selected day's first event (Esc comes back), and nothing on a day without events.
    void keyboardMovesTheSelection_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("opens"); // the title the detail screen shows, empty: no screen opens
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << "3月9日的事件" << "3月" << QString();
        QTest::newRow("down a week") << QList<int>{Qt::Key_Down} << "3月15日的事件" << "3月" << QString();
        QTest::newRow("up twice crosses into February")
            << QList<int>{Qt::Key_Up, Qt::Key_Up} << "2月22日的事件" << "2月" << QString();
        QTest::newRow("page down") << QList<int>{Qt::Key_PageDown} << "4月8日的事件" << "4月" << QString();
        QTest::newRow("page up") << QList<int>{Qt::Key_PageUp} << "2月8日的事件" << "2月" << QString();
        QTest::newRow("home after moving")
            << QList<int>{Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Home} << "3月8日的事件" << "3月" << QString();
        QTest::newRow("enter opens the first event") << QList<int>{Qt::Key_Return} << "3月8日的事件" << "3月" << "3-8";
        QTest::newRow("keypad enter on a day without events")
            << QList<int>{Qt::Key_Right, Qt::Key_Enter} << "3月9日的事件" << "3月" << QString();
    }

    void keyboardMovesTheSelection()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, heading);
        QFETCH(QString, month);
        QFETCH(QString, opens);
        openCalendar();
        ScreenScripts::answer(server, "GET", "/api/event/get/1", 200,
                              R"({"id":1,"title":"3-8","category":2,"description":"带上材料","solarYear":2026,)"
                              R"("solarMonth":3,"solarDay":8,"repeatType":"NONE"})");
        ScreenScripts::answer(server, "GET", "/api/event/1/reminder-records", 200, "[]");
        QTRY_VERIFY(find(QStringLiteral("3-8")));
        auto *calendar = find(QStringLiteral("月历"));
        QVERIFY(calendar);
        QTRY_VERIFY(calendar->hasActiveFocus());
        for (int key : keys)
            QTest::keyClick(view.get(), Qt::Key(key));
        if (!opens.isEmpty()) {
            QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("EventDetailScreen"));
            QTRY_VERIFY(find(QStringLiteral("事件详情")));
            QTRY_VERIFY(find(opens));
            QTest::keyClick(view.get(), Qt::Key_Escape);
        }
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("HomeScreen"));
        QTRY_VERIFY(find(heading));
        QTRY_VERIFY(find(month));
        QTRY_VERIFY(calendar->hasActiveFocus());
    }

    // Tab walks the bar in order, then the calendar and the cards; Enter works the focused control.
    void tabOrderFollowsTheLayout()
    {
        openCalendar();
        QTRY_VERIFY(find(QStringLiteral("3-8")));
        find(QStringLiteral("2026年"))->forceActiveFocus(Qt::TabFocusReason);
        QStringList order{A11y::nameOf(view->activeFocusItem())};
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(view.get(), Qt::Key_Tab);
            order.append(view->activeFocusItem() ? A11y::nameOf(view->activeFocusItem()) : QString());
        }
        const QStringList expected{"2026年", "上个月", "3月", "下个月", "每天重复", "今天", "月历", "3-8", "3-8 晚饭"};
        QCOMPARE(order, expected);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(view.get(), Qt::Key_Backtab);
        QCOMPARE(A11y::nameOf(view->activeFocusItem()), QStringLiteral("下个月"));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("4月")));
        QTRY_VERIFY(find(QStringLiteral("4月8日的事件")));
    }

    // The month sheet: four a row, Esc closes it, a month chosen moves the page and the selection.
    void monthSheet()
    {
        openCalendar();
        QVERIFY(click(QStringLiteral("3月")));
        QTRY_VERIFY(find(QStringLiteral("选择月份")));
        for (const char *name : {"1月", "6月", "12月", "关闭"})
            QVERIFY2(find(QString::fromUtf8(name)), name);
        const QQuickItem *first = find(QStringLiteral("1月"));
        QCOMPARE(find(QStringLiteral("4月"))->mapToScene({}).y(), first->mapToScene({}).y());
        QVERIFY(find(QStringLiteral("5月"))->mapToScene({}).y() > first->mapToScene({}).y());
        QCOMPARE(find(QStringLiteral("10月"))->width(), first->width()); // equal columns
        shot(QStringLiteral("calendar-month-sheet"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("选择月份")));
        QCOMPARE(heading(), QStringLiteral("3月8日的事件"));

        QVERIFY(click(QStringLiteral("3月")));
        QTRY_VERIFY(find(QStringLiteral("选择月份")));
        QVERIFY(click(QStringLiteral("5月")));
        QTRY_VERIFY(!find(QStringLiteral("选择月份")));
        QTRY_VERIFY(find(QStringLiteral("5月8日的事件")));
        QTRY_VERIFY(find(QStringLiteral("5-8")));
    }

    // The year wheel: Esc and "取消" change nothing; turning it by keys and "确定" moves the year.
    void yearSheet()
    {
        openCalendar();
        QVERIFY(click(QStringLiteral("2026年")));
        QTRY_VERIFY(find(QStringLiteral("确定")));
        QVERIFY(find(QStringLiteral("取消")));
        // The wheel opens standing on the year on show, not on its way there from 1900.
        auto *wheel = view->contentItem()->window()->findChild<QQuickItem *>(QStringLiteral("yearWheel"));
        QVERIFY(wheel);
        const QList<QQuickItem *> onWheel = A11y::shownNamed(wheel, QStringLiteral("2026年"));
        QCOMPARE(onWheel.size(), 1);
        const qreal wheelMiddle = wheel->mapToScene(QPointF(0, wheel->height() / 2)).y();
        const QQuickItem *entry = onWheel.constFirst();
        QVERIFY(qAbs(entry->mapToScene(QPointF(0, entry->height() / 2)).y() - wheelMiddle) < 1);
        shot(QStringLiteral("calendar-year-sheet"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("确定")));
        QVERIFY(click(QStringLiteral("2026年")));
        QTRY_VERIFY(find(QStringLiteral("确定")));
        QVERIFY(click(QStringLiteral("取消")));
        QTRY_VERIFY(!find(QStringLiteral("确定")));
        QVERIFY(find(QStringLiteral("2026年")));

        QVERIFY(click(QStringLiteral("2026年")));
        QTRY_VERIFY(find(QStringLiteral("确定")));
        QTRY_VERIFY(wheel->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Down);
        QTest::keyClick(view.get(), Qt::Key_Down);
        QTRY_COMPARE(wheel->property("currentIndex").toInt(), 2028 - 1900);
        QVERIFY(click(QStringLiteral("确定")));
        QTRY_VERIFY(find(QStringLiteral("2028年")));
        QTRY_VERIFY(find(QStringLiteral("3月8日，有事件")));
        QCOMPARE(state()->selectedDay(), QDate(2028, 3, 8));
    }

    // A failed load shows the notice, never "这一天没有事件"; its tap asks again.
    void failureNoticeRetries()
    {
        daysStatus = 500;
        eventsStatus = 500;
        openCalendar();
        QTRY_VERIFY(find(QStringLiteral("日历加载失败，点击重试")));
        QVERIFY(!find(QStringLiteral("这一天没有事件")));
        QVERIFY(!find(QStringLiteral("3月8日，有事件")));
        shot(QStringLiteral("calendar-failed"));
        daysStatus = eventsStatus = 200;
        QVERIFY(click(QStringLiteral("日历加载失败，点击重试")));
        QTRY_VERIFY(find(QStringLiteral("3-8")));
        // The day markers come in their own answer, which may arrive after the day's events.
        QTRY_VERIFY(find(QStringLiteral("3月8日，有事件")));
        QVERIFY(!find(QStringLiteral("日历加载失败，点击重试")));
    }

    // Vertical swipes change the format, sideways ones the page.
    void swipes()
    {
        openCalendar();
        QTRY_VERIFY(find(QStringLiteral("3-8")));
        auto *pages = view->contentItem()->findChild<QQuickItem *>(QStringLiteral("calendarPages"));
        QVERIFY(pages);
        drag(QStringLiteral("3月18日"), {0, -120});
        QTRY_COMPARE(int(state()->calendar()->format()), int(MonthCalendarModel::TwoWeeks));
        QTRY_COMPARE(pages->height(), 2 * 44.0);
        QTRY_VERIFY(find(QStringLiteral("3月14日")));
        QVERIFY(!find(QStringLiteral("3月1日")));
        shot(QStringLiteral("calendar-two-weeks"));
        drag(QStringLiteral("3月9日"), {0, -120});
        QTRY_COMPARE(int(state()->calendar()->format()), int(MonthCalendarModel::Week));
        QTRY_COMPARE(pages->height(), 44.0);
        QTRY_VERIFY(find(QStringLiteral("3月14日")));
        shot(QStringLiteral("calendar-week"));

        drag(QStringLiteral("3月14日"), {-330, 0}); // the next week
        QTRY_COMPARE(state()->focusedDay(), QDate(2026, 3, 15));
        QCOMPARE(heading(), QStringLiteral("3月8日的事件")); // a swipe keeps the selection

        drag(QStringLiteral("3月17日"), {0, 120});
        QTRY_COMPARE(int(state()->calendar()->format()), int(MonthCalendarModel::TwoWeeks));
        QTRY_VERIFY(find(QStringLiteral("3月17日")));
        drag(QStringLiteral("3月17日"), {0, 120});
        QTRY_COMPARE(int(state()->calendar()->format()), int(MonthCalendarModel::Month));
        QTRY_VERIFY(find(QStringLiteral("3月17日")));
        QTRY_COMPARE(pages->height(), 5 * 44.0); // a resize re-snaps the pages: swipe once it is done
        drag(QStringLiteral("3月21日"), {-330, 0}); // the next month
        QTRY_VERIFY(find(QStringLiteral("4月")));
        QTRY_VERIFY(find(QStringLiteral("4月8日，有事件")));
        QTRY_VERIFY(!find(QStringLiteral("3月17日")));
        QTRY_VERIFY(find(QStringLiteral("4月12日")));
        drag(QStringLiteral("4月12日"), {330, 0});
        QTRY_VERIFY(find(QStringLiteral("3月")));
    }
};

QTEST_MAIN(CalendarQmlTest)
#include "tst_calendar_qml.moc"
