// First run and the credential store: sign-in, sign-out and start-up never wait on a keyring that
// is slow or never answers, and its late answers change nothing.
#include "accessible_items.h"
#include "auth_service.h"
#include "console_capture.h"
#include "main.h"
#include "mapped_files.h"
#include "navigator.h"
#include "scripted_server.h"
#include "slow_secure_store.h"
#include "test_session.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// A shown item whose accessible name is name.
QQuickItem *shown(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = A11y::shownNamed(root, name);
    return found.isEmpty() ? nullptr : found.constFirst();
}

const QString kStoredUser = QStringLiteral(R"({"id":7,"username":"alice","email":null,"phone":null,"avatar":null,"createdAt":null,"updatedAt":null})");
const QString kStoredToken = QStringLiteral(R"({"accessToken":"old.stored.token","refreshToken":"old.stored.token","tokenType":"Bearer","expiresIn":3600})");

AuthService::Timings noticeSoon()
{
    AuthService::Timings timings = quickTimings();
    timings.storeWaitNotice = std::chrono::milliseconds(50);
    return timings;
}

} // namespace

class FirstRunTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;

    AuthService::Origins origins() const { return {server.origin(), server.origin()}; }

private Q_SLOTS:
    void initTestCase()
    {
        ConsoleCapture::install();
    }

    // A keyring that never answers (its unlock prompt is left alone) holds up nothing: sign-in
    // lands at once, sign-out too.
    void storeThatNeverAnswersBlocksNothing()
    {
        server.reset();
        auto store = std::make_shared<SlowSecureStore>(-1);
        TestSession session(origins(), store);
        signInThrough(server);
        QVERIFY(Services::auth().isLoggedIn());
        await(Services::auth().logout());
        QVERIFY(!Services::auth().isLoggedIn());
        QVERIFY(!session.preferences->getString(QStringLiteral("user")));
    }

    // Start-up with a stored user and a keyring that never answers: the waiting figure, after a
    // while the wait line and a way out to the login screen. Neither draws with the icon font:
    // their icons are shipped as masks. The first view of this process.
    void waitingForTheStoreAtStartUp()
    {
        server.reset();
        auto store = std::make_shared<SlowSecureStore>(-1);
        TestSession session(origins(), store, noticeSoon());
        session.preferences->setString(QStringLiteral("user"), kStoredUser);
        InstalledNavigator navigator;
        QQuickView view;
        view.resize(400, 800);
        QCoro::Task<void> restore = Services::auth().initialize();
        mirelune_install_root(&view);
        // Checked before the event loop turns: only then can the notice's time not have passed,
        // however slowly the window comes up.
        QVERIFY(Services::auth().restoring());
        QCOMPARE(Services::navigator()->depth(), 0);
        QVERIFY(!shown(view.contentItem(), QStringLiteral("改为重新登录")));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(shown(view.contentItem(), QStringLiteral("正在等待系统密钥环…")));
        QVERIFY(!view.grabWindow().isNull());
        QVERIFY(!mapped("MaterialIcons"));
        QQuickItem *button = shown(view.contentItem(), QStringLiteral("改为重新登录"));
        QVERIFY(button);
        QVERIFY(button->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(Services::navigator()->screens(), QStringList({"HomeScreen", "LoginScreen"}));
        QVERIFY(!Services::auth().restoring());
        QTRY_VERIFY(!shown(view.contentItem(), QStringLiteral("改为重新登录")));
        QVERIFY(shown(view.contentItem(), QStringLiteral("登录")));
        QVERIFY(!view.grabWindow().isNull());
        QVERIFY(!mapped("MaterialIcons"));
    }

    // The keyring answers after the user gave up on it and signed in: its old session is dropped,
    // the new one stays, and no token reaches the preference file.
    void lateStoreAnswerIsIgnored()
    {
        server.reset();
        auto store = std::make_shared<SlowSecureStore>(300);
        store->m_entries.insert(QStringLiteral("token"), kStoredToken);
        TestSession session(origins(), store, noticeSoon());
        session.preferences->setString(QStringLiteral("user"), kStoredUser);
        InstalledNavigator navigator;
        QQuickView view;
        QCoro::Task<void> restore = Services::auth().initialize();
        mirelune_install_root(&view);
        Services::auth().abandonRestore();
        QCOMPARE(Services::navigator()->screens(), QStringList({"HomeScreen", "LoginScreen"}));
        const QString token = signInThrough(server);
        QTest::qWait(800); // the read, then the write of the new session, have answered
        QVERIFY(Services::auth().isLoggedIn());
        QCOMPARE(Services::auth().token()->accessToken, token);
        QCOMPARE(Services::navigator()->screens(), QStringList({"HomeScreen", "LoginScreen"}));
        QCOMPARE(store->m_entries.value(QStringLiteral("token")).contains(token), true);
        QFile settings(session.settingsFile());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("accessToken"));
    }

    // Writes that answer slowly still leave the newest state in the store: a sign-out removes the
    // token even while the sign-in's write is on its way.
    void slowStoreEndsWithTheNewestState()
    {
        server.reset();
        auto store = std::make_shared<SlowSecureStore>(100);
        TestSession session(origins(), store);
        signInThrough(server);
        await(Services::auth().logout());
        QVERIFY(!Services::auth().isLoggedIn());
        QTRY_VERIFY(!store->m_entries.contains(QStringLiteral("token")));
        QTest::qWait(250);
        QVERIFY(!store->m_entries.contains(QStringLiteral("token")));
    }
};

QTEST_MAIN(FirstRunTest)
#include "tst_first_run.moc"
