// The add and edit screens as a user meets them: the real root view, controls found by their
// accessible names, keyboard alone, the bodies the scripted peer receives, any QML warning a failure.
#include "pinned_clock.h"
#include "accessible_items.h"
#include "window_input.h"
#include "console_capture.h"
#include "event.h"
#include "main.h"
#include "messages.h"
#include "screen_test_support.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// Answer to the user refresh. Its id 7 appears as userId in every create and update body compared
// below.
const QByteArray kUser = R"({"id":7,"username":"alice","email":"a@example.com","phone":"13800138000"})";

// An event as the list would hand it over: lunar leap month without a year, two reminders,
// two custom entries.
const char *kStoredEvent = R"({"id":42,"title":"外婆生日","description":"买蛋糕","category":6,
    "lunarMonth":-6,"lunarDay":30,"repeatType":"YEARLY","repeatInterval":0,
    "reminderConfigs":[{"id":5,"reminderDays":3,"reminderTime":"08:30","reminderOrder":1,"sendSms":1,"sendWechat":1},
                       {"id":6,"reminderDays":0,"reminderTime":"20:00","reminderOrder":2,"type":"voice"}],
    "customDataList":[{"dataKey":"地点","dataValue":"老家"},{"dataKey":"礼物","dataValue":"围巾"}]})";

} // namespace

// init builds a fresh scripted server, session, navigator and root view for each test. The pinned
// clock fixes today at 2026-03-08 10:00, so the picker's starting day and the request bodies come
// out the same on every run.
class TestEditorScreens : public QObject
{
    Q_OBJECT
    PinnedClock pin{QDateTime(QDate(2026, 3, 8), QTime(10, 0))};

    // Answers only the routes registered with on() and records every request, which bodyTo and
    // requestsTo read.
    ScriptedServer server;
    // closeView destroys these in the reverse order to how init creates them: view, then
    // navigator, then session.
    std::unique_ptr<TestSession> session;
    std::unique_ptr<InstalledNavigator> navigator;
    std::unique_ptr<QQuickView> view;
    // The value the pushed screen hands back when it pops. poppedSeen tells an empty result apart
    // from a screen that has not popped yet.
    QVariant popped;
    bool poppedSeen = false;
    // The message bar's last request.
    QString lastMessage;
    // Colour and duration of the last message, compared with kSuccess and 1000 ms or kError and
    // 5000 ms.
    QColor lastColour;
    int lastDuration = 0;

    static bool isText(QObject *item)
    {
        // Static text and headings count as texts; every other role counts as a control.
        const int role = A11y::roleOf(item);
        return role == QAccessible::StaticText || role == QAccessible::Heading;
    }

    // A text (texts true) or a control; a screen carries its title as its name and is neither.
    static bool isControl(QQuickItem *item, bool texts)
    {
        return isText(item) == texts && !item->inherits("QQuickPage");
    }

    // Every shown control (not a text) with that accessible name.
    QList<QQuickItem *> all(const QString &name) const
    {
        // Only shown items are returned, and nth indexes into this list in the order
        // A11y::shownNamed gives.
        return A11y::shownNamed(view->contentItem(), name, [](QQuickItem *item) { return isControl(item, false); });
    }

    bool showsText(const QString &text) const
    {
        // Searches texts only. The validation message has the same string as the title field's
        // accessible name, so searching controls as well would always find the field.
        return !A11y::shownNamed(view->contentItem(), text, [](QQuickItem *item) { return isControl(item, true); }).isEmpty();
    }

    // A control reached and pressed by keyboard (it may lie below the fold).
    bool press(const QString &name, int nth = 0)
    {
        // Focus first, so that a control below the visible part of the page can still be pressed.
        if (!focus(name, nth))
            return false;
        key(Qt::Key_Return);
        return true;
    }

    QQuickItem *find(const QString &name, int nth = 0) const
    {
        const QList<QQuickItem *> found = all(name);
        // An nth past the matches gives nullptr. Callers wrap the result in QVERIFY or
        // QTRY_VERIFY.
        return nth < found.size() ? found[nth] : nullptr;
    }

    // The keyboard focus moved onto a control found by name (as a screen reader would).
    bool focus(const QString &name, int nth = 0)
    {
        QQuickItem *item = find(name, nth);
        if (!item)
            return false;
        item->forceActiveFocus(Qt::TabFocusReason);
        // Returns false if the control does not take focus, which fails the caller's QVERIFY.
        return item->hasActiveFocus();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(view.get(), k, mods); }
    void typeText(const QString &text)
    {
        // Each character is sent as a Latin-1 key, so only such text can be typed this way; every
        // string typed here is ASCII.
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
    }

    bool click(const QString &name, int nth = 0) { return WindowInput::click(view.get(), find(name, nth)); }
    QString focusedName() const { return WindowInput::focusedName(view.get()); }

    bool checked(const QString &name, int nth = 0) const
    {
        QQuickItem *item = find(name, nth);
        // The checked state is read from the item's accessible attached object. A missing item
        // counts as unchecked.
        QObject *a = item ? A11y::attachedOf(item) : nullptr;
        return a && a->property("checked").toBool();
    }

    void shot(const QString &name) { WindowInput::shot(view.get(), name); }

    // One notch of a mouse wheel turned towards the user, over the item's centre.
    void wheelDown(QQuickItem *item)
    {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // An angle delta of -120 on the y axis is one standard wheel notch scrolling down. The
        // pixel delta is left empty.
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent to the window, which delivers it to the item under the scene position.
        QCoreApplication::sendEvent(view.get(), &event);
    }

    // Opens a screen over the sign-in screen and keeps what it hands back.
    void open(const QString &screen, const QVariantMap &properties = {})
    {
        // Reset before the push, so that a previous screen's result cannot satisfy
        // QTRY_VERIFY(poppedSeen).
        poppedSeen = false;
        popped = QVariant();
        // The coroutine takes its arguments by value, so they live in its frame after open
        // returns. It resumes when the pushed screen pops and stores what it handed back.
        [](TestEditorScreens *self, QString screen, QVariantMap properties) -> QCoro::Task<void> {
            QCoro::Task<QVariant> pushing = Services::navigator()->push(screen, properties);
            self->popped = co_await std::move(pushing);
            self->poppedSeen = true;
        }(this, screen, properties);
        // Waits for the navigator to stand on the screen and for its title field to be findable.
        // Both screens have that field.
        QTRY_COMPARE(Services::navigator()->current(), screen);
        QTRY_VERIFY(find(QStringLiteral("请输入事件标题")));
    }

    // Where a box's text starts from its left border: a text field's padding, else its first text.
    static qreal textInset(QQuickItem *box)
    {
        // A text field's inset is its left padding.
        if (box->inherits("QQuickTextField"))
            return box->property("leftPadding").toReal();
        // Otherwise the x offset, relative to the box, of the first visible child text that is not
        // empty.
        for (QQuickItem *item : box->findChildren<QQuickItem *>()) {
            if (item->inherits("QQuickText") && item->isVisible() && !item->property("text").toString().isEmpty())
                return item->mapToItem(box, QPointF()).x();
        }
        // -1 when neither applies, which fails the comparison with 12.0.
        return -1;
    }

    void scriptSaves()
    {
        // The add screen refreshes the user before creating, so this route must answer with kUser.
        server.on("GET", "/api/auth/me", [](const RecordedRequest &) { return ScriptedResponse::json(200, kUser); });
        server.on("POST", "/api/event/create", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"id":101,"title":"x"})");
        });
        server.on("PUT", "/api/event/update/42", [](const RecordedRequest &) {
            return ScriptedResponse::json(200, R"({"id":42,"title":"x"})");
        });
    }

    QByteArray bodyTo(const QByteArray &path) const
    {
        // The body of the last request to that path, or empty if none was sent.
        const QList<RecordedRequest> sent = server.requestsTo(path);
        return sent.isEmpty() ? QByteArray() : sent.last().body;
    }

    void closeView()
    {
        // The view goes first, so that no QML is still bound to the navigator or session while
        // they are destroyed.
        view.reset();
        navigator.reset();
        session.reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run, so cleanupTestCase can search every test's output.
        ConsoleCapture::install();
    }

    void init()
    {
        // Any warning at all, a QML warning included, fails the current test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        server.reset();
        // The previous test's view and session are gone before a new session is built on the
        // cleared server.
        closeView();
        session = std::make_unique<TestSession>(server);
        navigator = std::make_unique<InstalledNavigator>();
        lastMessage.clear();
        connect(&Services::messages(), &Messages::shown, this, [this](const QString &text, const QColor &colour, int ms) {
            lastMessage = text;
            lastColour = colour;
            lastDuration = ms;
        });
        view = WindowInput::showRoot();
        QVERIFY(view);
        // Started at the /login route, which the navigator names LoginScreen.
        Services::navigator()->start(QStringLiteral("/login"));
        QTRY_COMPARE(Services::navigator()->current(), QStringLiteral("LoginScreen"));
        // Signed in once the root stands on the login screen: a root started signed in would
        // build the event list beneath, whose own requests are not the editor's.
        signInThrough(server);
    }

    void cleanupTestCase()
    {
        closeView();
        // Neither the test password nor the token header text may appear anywhere in the captured
        // console output.
        for (const QString &secret : {TestSecrets::password, TestSecrets::tokenHeader})
            QVERIFY2(!ConsoleCapture::contains(secret), qPrintable(secret));
    }

    void addByKeyboardAlone()
    {
        scriptSaves();
        open(QStringLiteral("AddEventScreen"));
        // The screenshot name records the window size it was taken at.
        shot(QStringLiteral("add-empty-400x800"));

        QVERIFY(focus(QStringLiteral("请输入事件标题")));
        typeText(QStringLiteral("Mama"));
        key(Qt::Key_Return); // Enter leaves the title field
        QVERIFY(!find(QStringLiteral("请输入事件标题"))->hasActiveFocus());

        QVERIFY(focus(QStringLiteral("农历")));
        key(Qt::Key_Return);
        // Return toggles the focused radio button.
        QVERIFY(checked(QStringLiteral("农历")));

        // The date picker: arrows move the day, Enter confirms; focus comes back to the date box.
        QVERIFY(focus(QStringLiteral("选择日期")));
        key(Qt::Key_Return);
        // The picker opens with keyboard focus on its day grid, named 日期.
        QTRY_VERIFY(find(QStringLiteral("日期")) && find(QStringLiteral("日期"))->hasActiveFocus());
        // Two steps right from the picker's starting day. The create body below records the lunar
        // date this gives as 2026/3/10.
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QTRY_VERIFY(!find(QStringLiteral("日期")));
        QTRY_COMPARE(focusedName(), QStringLiteral("选择日期"));

        QVERIFY(focus(QStringLiteral("重复设置")));
        for (int i = 0; i < 5; ++i)
            key(Qt::Key_Down); // to 自定义间隔
        // The interval controls appear only once the custom interval option is selected.
        QTRY_VERIFY(find(QStringLiteral("间隔增加")));
        QVERIFY(focus(QStringLiteral("间隔增加")));
        // One increment takes the interval from 1 to 2, which is repeatInterval 2 in the body.
        key(Qt::Key_Return);
        QVERIFY(focus(QStringLiteral("间隔单位")));
        // The existing note says the Down presses left the unit at year; two steps up give WEEKLY
        // in the body.
        key(Qt::Key_Up); // the presets passed on the way left 年; back to 周
        key(Qt::Key_Up);

        QVERIFY(focus(QStringLiteral("添加提醒")));
        key(Qt::Key_Return);
        QTRY_VERIFY(focus(QStringLiteral("提前天数增加")));
        // One increment of the days gives reminderDays 1.
        key(Qt::Key_Return);
        QVERIFY(focus(QStringLiteral("公众号")));
        // Wechat is toggled on, while sms starts on, which gives sendSms 1 and sendWechat 1 in the
        // body.
        key(Qt::Key_Return);
        QVERIFY(focus(QStringLiteral("提醒时间 1")));
        key(Qt::Key_Return);
        // Return opened the time picker with focus on the hour wheel.
        QTRY_VERIFY(find(QStringLiteral("小时")) && find(QStringLiteral("小时"))->hasActiveFocus());
        // Hours typed, then Tab to the minutes; together they give "07:30".
        typeText(QStringLiteral("07"));
        key(Qt::Key_Tab);
        typeText(QStringLiteral("30"));
        key(Qt::Key_Return);
        QTRY_VERIFY(!find(QStringLiteral("小时")));

        QVERIFY(focus(QStringLiteral("添加信息")));
        key(Qt::Key_Return);
        QTRY_VERIFY(focus(QStringLiteral("请输入信息名")));
        // The entry is sent with dataOrder 0 and dataType "text".
        typeText(QStringLiteral("gift"));
        key(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("请输入信息值"));
        typeText(QStringLiteral("scarf"));

        QVERIFY(focus(QStringLiteral("请输入事件描述（可选）")));
        typeText(QStringLiteral("call"));
        // Focused while the fields added above it were still being laid out: once the page has
        // settled (two frames drawn), it stands in the window.
        QSignalSpy frames(view.get(), &QQuickWindow::frameSwapped);
        // An update is requested on each pass, so that a frame is drawn and swapped even when
        // nothing else changes.
        for (int drawn = 1; drawn <= 2; ++drawn) {
            view->requestUpdate();
            QTRY_VERIFY(frames.count() >= drawn);
        }
        QQuickItem *description = find(QStringLiteral("请输入事件描述（可选）"));
        // The description field's top and bottom must both lie inside the window's height.
        QVERIFY(description->mapToScene({}).y() >= 0);
        QVERIFY(description->mapToScene(QPointF(0, description->height())).y() <= view->height());
        shot(QStringLiteral("add-filled-400x800"));

        // Ctrl+S saves from anywhere in the form.
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(poppedSeen);
        QCOMPARE(popped, QVariant(true));
        QCOMPARE(lastMessage, QStringLiteral("事件添加成功"));
        QCOMPARE(lastColour, Messages::kSuccess);
        // The success message shows for 1000 ms.
        QCOMPARE(lastDuration, 1000);
        // For a lunar date every solar field is sent as null. The category was never touched and
        // is sent as 1.
        QCOMPARE(bodyTo("/api/event/create"),
                 QByteArray(R"({"title":"Mama","description":"call","category":1,)"
                            R"("solarYear":null,"solarMonth":null,"solarDay":null,"lunarYear":2026,"lunarMonth":3,"lunarDay":10,)"
                            R"("repeatType":"WEEKLY","repeatInterval":2,"status":"ACTIVE","userId":7,"reminderConfigs":[)"
                            R"({"reminderDays":1,"reminderTime":"07:30","reminderOrder":1,"sendEmail":0,"sendSms":1,"sendVoice":0,"sendWechat":1,"sendAppPush":0}],)"
                            R"("customDataList":[{"dataKey":"gift","dataValue":"scarf","dataOrder":0,"dataType":"text"}]})"));
    }

    void tabWalksTheFormInOrder()
    {
        open(QStringLiteral("AddEventScreen"));
        // The added reminder and entry make their rows part of the tab order.
        QVERIFY(click(QStringLiteral("添加提醒")));
        QVERIFY(click(QStringLiteral("添加信息")));
        QVERIFY(focus(QStringLiteral("事件分类")));
        QStringList walked{focusedName()};
        // 21 presses of Tab after the start give the 22 names in expected.
        for (int i = 0; i < 21; ++i) {
            key(Qt::Key_Tab);
            walked << focusedName();
        }
        const QStringList expected{"事件分类", "请输入事件标题", "阳历", "农历", "选择日期", "重复设置",
                                   "提前天数减少", "提前天数增加", "删除提醒 1", "提醒时间 1", "短信", "电话", "公众号", "邮箱",
                                   "添加提醒", "请输入信息名", "请输入信息值", "删除信息 1", "添加字段",
                                   "请输入事件描述（可选）", "添加事件", "返回"};
        QCOMPARE(walked, expected);
    }

    void emptyTitleSendsNothing()
    {
        scriptSaves();
        open(QStringLiteral("AddEventScreen"));
        QVERIFY(!showsText(QStringLiteral("请输入事件标题"))); // no message before a save attempt
        QVERIFY(press(QStringLiteral("添加事件")));
        // Pressing save shows the validation text.
        QTRY_VERIFY(showsText(QStringLiteral("请输入事件标题")));
        // No request at all, not even the user refresh, so validation runs before anything is
        // sent.
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(Services::navigator()->current(), QStringLiteral("AddEventScreen"));
    }

    void addFailures_data()
    {
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<int>("createStatus");
        QTest::addColumn<QString>("message");
        // The user id in this row is above the bound named in the row, and the message asks the
        // user to sign in again.
        QTest::newRow("user id above 1000000000") << QByteArray(R"({"id":13800000000,"username":"alice"})") << 200
                                   << "添加失败: 用户信息异常，请重新登录";
        // A refusal sends the server's message after both prefixes.
        QTest::newRow("server refuses") << kUser << 400 << "添加失败: 创建事件失败: 农历日期无效";
    }

    void addFailures()
    {
        QFETCH(QByteArray, me);
        QFETCH(int, createStatus);
        QFETCH(QString, message);
        // The refreshed user replaces the stored one.
        server.on("GET", "/api/auth/me", [me](const RecordedRequest &) { return ScriptedResponse::json(200, me); });
        // Both rows share this route. Only the status changes, and the refusal row's message is
        // taken from the body.
        server.on("POST", "/api/event/create", [createStatus](const RecordedRequest &) {
            return ScriptedResponse::json(createStatus, R"({"message":"农历日期无效"})");
        });
        open(QStringLiteral("AddEventScreen"));
        QVERIFY(focus(QStringLiteral("请输入事件标题")));
        typeText(QStringLiteral("x"));
        QVERIFY(press(QStringLiteral("添加事件")));
        QTRY_COMPARE(lastMessage, message);
        QCOMPARE(Services::navigator()->current(), QStringLiteral("AddEventScreen"));
        QTRY_VERIFY(find(QStringLiteral("添加事件"))->isEnabled()); // the ring is gone, the form kept
        // The typed title is kept after the failure.
        QCOMPARE(find(QStringLiteral("请输入事件标题"))->property("text").toString(), QStringLiteral("x"));
    }

    void lateAnswerAfterLeavingChangesNothing()
    {
        server.on("GET", "/api/auth/me", [](const RecordedRequest &) { return ScriptedResponse::json(200, kUser); });
        // The user leaves while the create call is on its way.
        server.on("POST", "/api/event/create", [](const RecordedRequest &) {
            // Popping inside the handler leaves the screen while the create call is still
            // unanswered on the app's side.
            Services::navigator()->pop();
            return ScriptedResponse::json(200, R"({"id":101,"title":"x"})");
        });
        open(QStringLiteral("AddEventScreen"));
        QVERIFY(focus(QStringLiteral("请输入事件标题")));
        typeText(QStringLiteral("x"));
        // A sentinel value, so that any message shown later would be detected.
        lastMessage = QStringLiteral("-");
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(poppedSeen);
        // A pop from the navigator hands back an empty QVariant, not the success value true.
        QCOMPARE(popped, QVariant());
        QTRY_COMPARE(server.requestsTo("/api/event/create").size(), 1);
        QTest::qWait(50); // the answer's turn on the event loop
        // The late answer opens nothing: the navigator still stands on the login screen.
        QCOMPARE(Services::navigator()->current(), QStringLiteral("LoginScreen"));
        QCOMPARE(lastMessage, QStringLiteral("-"));
    }

    void backHandsBack_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QVariant>("result");
        // Leaving the add screen hands back nothing, while leaving the edit screen hands back
        // false.
        QTest::newRow("add, back button: nothing") << "AddEventScreen" << false << QVariant();
        QTest::newRow("add, Esc: nothing") << "AddEventScreen" << true << QVariant();
        QTest::newRow("edit, back button: false") << "EditEventScreen" << false << QVariant(false);
        QTest::newRow("edit, Esc: false") << "EditEventScreen" << true << QVariant(false);
    }

    void backHandsBack()
    {
        QFETCH(QString, screen);
        QFETCH(bool, escape);
        QFETCH(QVariant, result);
        QVariantMap properties;
        if (screen == QStringLiteral("EditEventScreen"))
            properties.insert(QStringLiteral("event"), QVariant::fromValue(Event::fromJson(Json::parse(kStoredEvent))));
        open(screen, properties);
        if (escape)
            key(Qt::Key_Escape);
        else
            QVERIFY(click(QStringLiteral("返回")));
        QTRY_VERIFY(poppedSeen);
        QCOMPARE(popped, result);
        // Leaving sends nothing to the server.
        QCOMPARE(server.requests().size(), 0);
    }

    void escClosesThePickerFirst()
    {
        open(QStringLiteral("AddEventScreen"));
        QVERIFY(focus(QStringLiteral("选择日期")));
        key(Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("日期")));
        // Esc closes only the picker and leaves the screen open.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("日期")));
        QCOMPARE(Services::navigator()->current(), QStringLiteral("AddEventScreen"));
        // An open drop-down list too.
        QVERIFY(focus(QStringLiteral("重复设置")));
        // Return opens the repeat drop-down list.
        key(Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("自定义间隔")));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("自定义间隔")));
        QCOMPARE(Services::navigator()->current(), QStringLiteral("AddEventScreen"));
        // Enter in the open list picks the highlighted option.
        key(Qt::Key_Return);
        QTRY_VERIFY(find(QStringLiteral("自定义间隔")));
        // One Down then Return picks the option below the current one. The control's accessible
        // description then names the chosen option.
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_VERIFY(!find(QStringLiteral("自定义间隔")));
        QTRY_COMPARE(A11y::attachedOf(find(QStringLiteral("重复设置")))->property("description").toString(), QStringLiteral("每天"));
    }

    void editShowsTheEventAndSavesIt()
    {
        scriptSaves();
        open(QStringLiteral("EditEventScreen"),
             {{QStringLiteral("event"), QVariant::fromValue(Event::fromJson(Json::parse(kStoredEvent)))}});
        QCOMPARE(find(QStringLiteral("请输入事件标题"))->property("text").toString(), QStringLiteral("外婆生日"));
        QVERIFY(checked(QStringLiteral("农历")));
        // Index 0 is the first reminder, where sendSms and sendWechat are on.
        QVERIFY(checked(QStringLiteral("短信"), 0));
        QVERIFY(checked(QStringLiteral("公众号"), 0));
        QVERIFY(!checked(QStringLiteral("电话"), 0));
        // The second reminder's "type":"voice" shows as its phone box checked and is saved as
        // sendVoice 1.
        QVERIFY(checked(QStringLiteral("电话"), 1));
        QCOMPARE(find(QStringLiteral("请输入信息值"), 1)->property("text").toString(), QStringLiteral("围巾"));
        shot(QStringLiteral("edit-400x800"));
        // Shrunk to 400x600 to record the same screen with less height.
        view->resize(400, 600);
        shot(QStringLiteral("edit-400x600"));

        // The first custom entry removed: the second keeps its text.
        QVERIFY(press(QStringLiteral("删除信息 1")));
        QTRY_COMPARE(all(QStringLiteral("请输入信息名")).size(), 1);
        // The remaining row keeps the second entry's key, not the removed one's.
        QCOMPARE(find(QStringLiteral("请输入信息名"))->property("text").toString(), QStringLiteral("礼物"));

        QVERIFY(focus(QStringLiteral("请输入事件标题")));
        // Saved with Ctrl+S while focus is in the title field.
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(poppedSeen);
        QCOMPARE(popped, QVariant(true));
        // No year gives lunarYear null. Reminders are sent without their ids, and the remaining
        // entry is marked isNew along with deleteOldCustomFields, so the server replaces the
        // stored entries.
        QCOMPARE(bodyTo("/api/event/update/42"),
                 QByteArray(R"({"title":"外婆生日","description":"买蛋糕","category":6,)"
                            R"("solarYear":null,"solarMonth":null,"solarDay":null,"lunarYear":null,"lunarMonth":-6,"lunarDay":30,)"
                            R"("repeatType":"YEARLY","repeatInterval":0,"status":"ACTIVE","userId":7,"reminderConfigs":[)"
                            R"({"reminderDays":3,"reminderTime":"08:30","reminderOrder":1,"sendEmail":0,"sendSms":1,"sendVoice":0,"sendWechat":1,"sendAppPush":0},)"
                            R"({"reminderDays":0,"reminderTime":"20:00","reminderOrder":2,"sendEmail":0,"sendSms":0,"sendVoice":1,"sendWechat":0,"sendAppPush":0}],)"
                            R"("customDataList":[{"dataKey":"礼物","dataValue":"围巾","dataOrder":0,"dataType":"text","isNew":true}],)"
                            R"("deleteOldCustomFields":true})"));
        QCOMPARE(server.requestsTo("/api/auth/me").size(), 0); // the edit screen does not refresh the user
    }

    void editFailureKeepsTheScreen()
    {
        server.on("PUT", "/api/event/update/42", [](const RecordedRequest &) {
            return ScriptedResponse::json(500, R"({"message":"数据库忙"})");
        });
        open(QStringLiteral("EditEventScreen"),
             {{QStringLiteral("event"), QVariant::fromValue(Event::fromJson(Json::parse(kStoredEvent)))}});
        QVERIFY(press(QStringLiteral("保存修改")));
        // The server's 500 answer is shown after both prefixes.
        QTRY_VERIFY(lastMessage.startsWith(QStringLiteral("更新失败: 更新事件失败: ")));
        QCOMPARE(lastColour, Messages::kError);
        // Errors stay for 5000 ms, against 1000 ms for the success message.
        QCOMPARE(lastDuration, 5000);
        // A failed update keeps the user on the edit screen.
        QCOMPARE(Services::navigator()->current(), QStringLiteral("EditEventScreen"));
    }

    void boxTextsStandAlike_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("title") << "请输入事件标题";
        QTest::newRow("date") << "选择日期";
        QTest::newRow("reminder time") << "提醒时间 1";
    }

    void boxTextsStandAlike()
    {
        QFETCH(QString, box);
        open(QStringLiteral("EditEventScreen"),
             {{QStringLiteral("event"), QVariant::fromValue(Event::fromJson(Json::parse(kStoredEvent)))}});
        QVERIFY(find(box));
        // Each kind of box starts its text 12 px from its left border.
        QCOMPARE(textInset(find(box)), 12.0);
    }

    // The mouse wheel turns the time picker's wheels, as dragging and the arrow keys do.
    void wheelTurnsTheTimeWheels_data()
    {
        QTest::addColumn<QString>("wheel");
        QTest::newRow("hours") << "小时";
        QTest::newRow("minutes") << "分钟";
    }

    void wheelTurnsTheTimeWheels()
    {
        QFETCH(QString, wheel);
        open(QStringLiteral("EditEventScreen"),
             {{QStringLiteral("event"), QVariant::fromValue(Event::fromJson(Json::parse(kStoredEvent)))}});
        // Pressing the time box of reminder 1 opens the time picker.
        QVERIFY(press(QStringLiteral("提醒时间 1")));
        QTRY_VERIFY(find(wheel));
        QQuickItem *item = find(wheel);
        const int before = item->property("currentIndex").toInt();
        wheelDown(item);
        // One notch moves one item forward and wraps around, so an index on the last item expects
        // 0.
        QTRY_COMPARE(item->property("currentIndex").toInt(), (before + 1) % item->property("count").toInt());
    }

    // The wheel scrolls the date picker's open year and month lists, as dragging does.
    void wheelScrollsTheDateLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("years") << "年份";
        QTest::newRow("months") << "月份";
    }

    void wheelScrollsTheDateLists()
    {
        QFETCH(QString, list);
        open(QStringLiteral("AddEventScreen"));
        // The year and month lists are inside the opened date picker.
        QVERIFY(press(QStringLiteral("选择日期")));
        QTRY_VERIFY(find(list));
        QVERIFY(press(list));
        // The list's items come from its popup, whose content item is a loader holding the list
        // view.
        auto *popup = find(list)->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        auto *loader = popup->property("contentItem").value<QObject *>();
        QVERIFY(loader);
        // The loader's item may not exist yet when the popup opens, so it is waited for.
        QTRY_VERIFY(loader->property("item").value<QQuickItem *>());
        auto *listView = loader->property("item").value<QQuickItem *>();
        const qreal before = listView->property("contentY").toReal();
        wheelDown(listView);
        QTRY_VERIFY(listView->property("contentY").toReal() > before);
        // The picker stays modal: a press beside it closes the list alone.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(4, 4));
        // The click closes the list, while the picker itself stays open.
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(find(QStringLiteral("日期")));
        // Esc then closes the picker, and the screen stays.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("日期")));
        QCOMPARE(Services::navigator()->current(), QStringLiteral("AddEventScreen"));
    }
};

QTEST_MAIN(TestEditorScreens)
#include "tst_editor_screens.moc"
