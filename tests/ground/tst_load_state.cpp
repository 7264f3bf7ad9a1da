// The single-load state over real sockets: the newest load wins, failures end as Failed.
#include "failure.h"
#include "http_client.h"
#include "load_state.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

class LoadStateTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    InstalledTransport transport;
    int fetchesEnded = 0; // fetches of get() whose answer (or failure) has come back, superseded or not

    // Builds a fetcher that captures origin and path by value. The scope guard counts the fetch as
    // ended on every exit, including the throw, so failures count toward fetchesEnded too.
    LoadState::Fetcher get(const QString &path)
    {
        const QString origin = server.origin();
        return [this, origin, path]() -> QCoro::Task<QVariant> {
            HttpRequest request;
            request.method = "GET";
            request.url = QUrl(origin + path);
            const auto ended = qScopeGuard([this] { ++fetchesEnded; });
            const HttpResponse response = co_await HttpClient::send(std::move(request));
            // A non-200 status becomes a Failure carrying the code. The state reports it as
            // "Exception: 失败 500".
            if (response.statusCode != 200)
                throw Failure(QStringLiteral("失败 %1").arg(response.statusCode));
            co_return QVariant(QString::fromUtf8(response.body));
        };
    }

    // Registers a canned JSON reply held back by delayMs. The handler captures its arguments by
    // value because it outlives this call.
    void answer(const QByteArray &path, int status, const QByteArray &body, int delayMs)
    {
        server.on("GET", path, [=](const RecordedRequest &) {
            ScriptedResponse response = ScriptedResponse::json(status, body);
            response.delayMs = delayMs;
            return response;
        });
    }

private Q_SLOTS:
    // Runs before each test function, so neither recorded requests nor the fetch count carry over
    // between rows.
    void init()
    {
        server.reset();
        fetchesEnded = 0;
    }

    // Loads in the order given; the state ends as the last one says, whatever order the answers take.
    void newestWins_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");

        QTest::newRow("one load") << QStringList{"/fast"} << int(LoadState::Done) << "fast" << "";
        QTest::newRow("a slow older answer is dropped") << QStringList{"/slow", "/fast"} << int(LoadState::Done) << "fast" << "";
        QTest::newRow("a slow older failure is dropped") << QStringList{"/slowfail", "/fast"} << int(LoadState::Done) << "fast" << "";
        // "/fail" answers at once and "/slow" 250 ms later. The newer failure settles the state,
        // and the older success arriving afterwards is dropped.
        QTest::newRow("a failure after a slower success shows") << QStringList{"/slow", "/fail"} << int(LoadState::Failed) << ""
                                                  << "Exception: 失败 500";
        // Port 1 on loopback refuses the connection. The exact error text varies, so "*" asks only
        // for the prefix and a message after it.
        QTest::newRow("a refused connection fails") << QStringList{"refused"} << int(LoadState::Failed) << ""
                                                    << "*";
    }

    void newestWins()
    {
        QFETCH(QStringList, paths);
        // All four handlers are registered in every row, so any listed path gets an answer.
        answer("/fast", 200, "fast", 0);
        answer("/slow", 200, "slow", 250);
        answer("/slowfail", 500, "{}", 250);
        answer("/fail", 500, "{}", 0);
        LoadState state;
        QSignalSpy settled(&state, &LoadState::settled);
        int sent = 0;
        for (const QString &path : paths) {
            if (path == QLatin1String("refused")) {
                state.load([]() -> QCoro::Task<QVariant> {
                    HttpRequest request;
                    request.method = "GET";
                    request.url = QUrl(QStringLiteral("http://127.0.0.1:1/none"));
                    co_await HttpClient::send(std::move(request));
                    co_return QVariant();
                });
            } else {
                state.load(get(path));
            }
            QVERIFY(state.loading());
            if (path != QLatin1String("refused")) {
                // Each request reaches the peer before the next one, so the order of sending is the given one.
                ++sent;
                // Waiting for each request to reach the server before starting the next load fixes
                // the send order to the listed order.
                QTRY_COMPARE(int(server.requests().size()), sent);
            }
        }
        // The five-second limit comfortably covers the 250 ms delayed answers.
        QTRY_VERIFY_WITH_TIMEOUT(settled.size() >= 1 && !state.loading(), 5000);
        // Slow answers to superseded loads still arrive; the state has dealt with each one by the
        // time its fetch has ended.
        QTRY_COMPARE_WITH_TIMEOUT(fetchesEnded, sent, 3000);
        QFETCH(int, status);
        QFETCH(QString, error);
        QCOMPARE(int(state.status()), status);
        QTEST(state.value().toString(), "value");
        if (error == QLatin1String("*"))
            QVERIFY(state.error().startsWith(QLatin1String("Exception: ")) && state.error().size() > 11);
        else
            QCOMPARE(state.error(), error);
    }

    void byHandAndReset()
    {
        LoadState state;
        // Each begin hands out a new ticket. Finishing with an older ticket is refused and leaves
        // the state loading.
        const int first = state.begin();
        const int second = state.begin();
        QVERIFY(!state.finish(first, 1));
        QVERIFY(state.loading());
        QVERIFY(state.fail(second, QStringLiteral("Exception: x")));
        QVERIFY(state.failed());
        const int third = state.begin();
        // Reset returns the state to Idle and voids outstanding tickets, so the later finish with
        // the third ticket is refused.
        state.reset();
        QCOMPARE(state.status(), LoadState::Idle);
        QVERIFY(!state.finish(third, 3));
        QCOMPARE(state.status(), LoadState::Idle);
    }

    void destroyedWhileLoading()
    {
        answer("/slow", 200, "slow", 200);
        auto *state = new LoadState;
        state->load(get(QStringLiteral("/slow")));
        QTRY_COMPARE(int(server.requests().size()), 1);
        // Deleting the state while its fetch is in flight must not crash. The fetch still ends,
        // with its answer reaching no state.
        delete state;
        QTRY_COMPARE(fetchesEnded, 1); // the answer came back to no state
    }
};

QTEST_GUILESS_MAIN(LoadStateTest)
#include "tst_load_state.moc"
