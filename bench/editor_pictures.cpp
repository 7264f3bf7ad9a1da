// Pictures of the editor's pickers, with and without a year, at 400 x 800 and 400 x 600, and of
// the add screen on the lunar calendar (the metainfo's editor screenshot): the real root view
// against a scripted peer, driven as the editor's tests drive it.
// Usage: MIRELUNE_SCREENSHOTS=<dir> build/bench/editor_pictures
#include "accessible_items.h"
#include "event.h"
#include "main.h"
#include "pinned_clock.h"
#include "screen_test_support.h"
#include "window_input.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// The stored event the edit screen opens: lunar leap month without a year, two reminders.
const char *kStoredEvent = R"({"id":42,"title":"外婆生日","description":"买蛋糕","category":6,
    "lunarMonth":-6,"lunarDay":30,"repeatType":"YEARLY","repeatInterval":0,
    "reminderConfigs":[{"id":5,"reminderDays":3,"reminderTime":"08:30","reminderOrder":1,"sendSms":1,"sendWechat":1},
                       {"id":6,"reminderDays":0,"reminderTime":"20:00","reminderOrder":2,"type":"voice"}],
    "customDataList":[{"dataKey":"地点","dataValue":"老家"},{"dataKey":"礼物","dataValue":"围巾"}]})";

} // namespace

// Drives the editor's screens the way a user would, finding controls by their accessible names.
// QTest runs initTestCase, then pickers, then cleanupTestCase, so every member below is built
// before the pictures are taken.
class EditorPictures : public QObject
{
    Q_OBJECT
    PinnedClock pin{QDateTime(QDate(2026, 3, 8), QTime(10, 0))};

    ScriptedServer server;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<InstalledNavigator> navigator;
    std::unique_ptr<QQuickView> view;
    // open() clears this, the push coroutine sets it once the pushed screen's task completes, and
    // close() waits for it, so each screen is gone before the next one is opened.
    bool poppedSeen = false;

    // A shown control (not a text) with that accessible name.
    QQuickItem *find(const QString &name) const
    {
        // Static texts, headings and pages are left out because a label can share a control's
        // accessible name. When several shown items match, the first one wins; none gives nullptr.
        const QList<QQuickItem *> found = A11y::shownNamed(view->contentItem(), name, [](QQuickItem *item) {
            const int role = A11y::roleOf(item);
            return role != QAccessible::StaticText && role != QAccessible::Heading && !item->inherits("QQuickPage");
        });
        return found.isEmpty() ? nullptr : found.first();
    }

    bool click(const QString &name) { return WindowInput::click(view.get(), find(name)); }
    void key(Qt::Key k) { QTest::keyClick(view.get(), k); }
    void shot(const QString &name) { WindowInput::shot(view.get(), name); }

    // A control reached and pressed by keyboard (it may lie below the fold).
    bool press(const QString &name)
    {
        QQuickItem *item = find(name);
        if (!item)
            return false;
        // Focusing the control and pressing Return works even when the control is scrolled out of
        // view, where a click at its position would miss.
        item->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        return true;
    }

    void open(const QString &screen, const QVariantMap &properties = {})
    {
        poppedSeen = false;
        // The coroutine takes its arguments by value, so copies live in its frame after open()
        // returns. A lambda capture would not be copied this way.
        [](EditorPictures *self, QString screen, QVariantMap properties) -> QCoro::Task<void> {
            QCoro::Task<QVariant> pushing = Services::navigator()->push(screen, properties);
            co_await std::move(pushing);
            self->poppedSeen = true;
        }(this, screen, properties);
        // The screen counts as up only when the navigator reports it and its title field can be
        // found.
        QTRY_COMPARE(Services::navigator()->current(), screen);
        QTRY_VERIFY(find(QStringLiteral("请输入事件标题")));
    }

    void close()
    {
        Services::navigator()->pop();
        QTRY_VERIFY(poppedSeen);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here stops the whole run before any picture is taken.
        if (qEnvironmentVariableIsEmpty("MIRELUNE_SCREENSHOTS"))
            QFAIL("name the pictures' directory in MIRELUNE_SCREENSHOTS");
        session = std::make_unique<TestSession>(server);
        navigator = std::make_unique<InstalledNavigator>();
        view = WindowInput::showRoot();
        QVERIFY(view);
        // The navigator starts at the login route. Once the login screen shows, signInThrough
        // signs in against the scripted server.
        Services::navigator()->start(QStringLiteral("/login"));
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("LoginScreen"));
        signInThrough(server);
    }

    void pickers()
    {
        // Every picture below is taken once at each height, so a 400 x 800 and a 400 x 600 file
        // exist for each name.
        for (const int height : {800, 600}) {
            view->resize(400, height);
            open(QStringLiteral("EditEventScreen"),
                 {{QStringLiteral("event"), QVariant::fromValue(Event::fromJson(Json::parse(kStoredEvent)))}});
            shot(QStringLiteral("edit-top-400x%1").arg(height));
            QVERIFY(click(QStringLiteral("选择日期")));
            // A shown "日期" control marks the date dialog as open. Waiting for it to vanish after
            // Escape keeps the next click from landing on the dialog.
            QTRY_VERIFY(find(QStringLiteral("日期")));
            shot(QStringLiteral("date-picker-lunar-no-year-400x%1").arg(height));
            key(Qt::Key_Escape);
            QTRY_VERIFY(!find(QStringLiteral("日期")));
            // Switching the same stored event to 阳历 gives the solar picker. The stored event's
            // lunar date has no year.
            QVERIFY(click(QStringLiteral("阳历")));
            QVERIFY(click(QStringLiteral("选择日期")));
            QTRY_VERIFY(find(QStringLiteral("日期")));
            shot(QStringLiteral("date-picker-solar-400x%1").arg(height));
            key(Qt::Key_Escape);
            QTRY_VERIFY(!find(QStringLiteral("日期")));
            // The reminder's time control may lie below the fold at 600 px, so it is pressed by
            // keyboard.
            QVERIFY(press(QStringLiteral("提醒时间 1")));
            QTRY_VERIFY(find(QStringLiteral("小时")));
            shot(QStringLiteral("time-picker-400x%1").arg(height));
            key(Qt::Key_Escape);
            QTRY_VERIFY(!find(QStringLiteral("小时")));
            close();

            open(QStringLiteral("AddEventScreen"));
            // On the add screen, switching to 农历 gives the lunar picker with a year, unlike the
            // stored event.
            QVERIFY(click(QStringLiteral("农历")));
            QVERIFY(click(QStringLiteral("选择日期")));
            QTRY_VERIFY(find(QStringLiteral("日期")));
            shot(QStringLiteral("date-picker-lunar-year-400x%1").arg(height));
            key(Qt::Key_Escape);
            QTRY_VERIFY(!find(QStringLiteral("日期")));
            shot(QStringLiteral("add-lunar-400x%1").arg(height));
            close();
        }
    }

    // The view goes first: its singletons are the services below it.
    void cleanupTestCase()
    {
        view.reset();
        // The navigator and then the session go down in the reverse of the order initTestCase
        // built them.
        navigator.reset();
        session.reset();
    }
};

QTEST_MAIN(EditorPictures)
#include "editor_pictures.moc"
