// The paged list model over real sockets: pages are fetched from the scripted peer, whose answers
// can be slowed so that they arrive in any order.
#include "failure.h"
#include "http_client.h"
#include "json.h"
#include "paged_list_model.h"
#include "scripted_server.h"
#include "test_session.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

class Row
{
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
public:
    QString title;
};

// An answer of the peer, "tag delayMs status count more": count rows titled by the tag.
struct Answer {
    int delayMs = 0;
    int status = 200;
    int count = 0;
    bool more = false;
};

Answer parseAnswer(const QString &text, QString *tag)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    *tag = parts.value(0);
    return {parts.value(1).toInt(), parts.value(2).toInt(), parts.value(3).toInt(), parts.value(4) == QLatin1String("more")};
}

} // namespace

class PagedListModelTest : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    InstalledTransport transport;
    QHash<QString, Answer> answers;
    QString nextTag; // the tag of the next request the model sends
    int fetchesEnded = 0; // fetches whose answer (or failure) has come back, superseded or not

    void script(const QStringList &lines)
    {
        answers.clear();
        fetchesEnded = 0;
        for (const QString &line : lines) {
            QString tag;
            const Answer answer = parseAnswer(line, &tag);
            answers.insert(tag, answer);
        }
        server.reset();
        server.on("GET", "/page", [this](const RecordedRequest &request) {
            const QUrlQuery query(QString::fromUtf8(request.query));
            const Answer answer = answers.value(query.queryItemValue(QStringLiteral("tag")));
            Json body = {{"items", Json::array()}, {"more", answer.more}};
            for (int i = 0; i < answer.count; ++i)
                body["items"].push_back(toStd(query.queryItemValue(QStringLiteral("tag"))));
            ScriptedResponse response = ScriptedResponse::json(answer.status, jsonBytes(body));
            response.delayMs = answer.delayMs;
            return response;
        });
    }

    PagedListModel::Fetcher fetcher()
    {
        const QString origin = server.origin();
        return [this, origin](int page) -> QCoro::Task<PagedListModel::Page> {
            HttpRequest request;
            request.method = "GET";
            request.url = QUrl(origin + QStringLiteral("/page?page=%1&tag=%2").arg(page).arg(nextTag));
            const auto ended = qScopeGuard([this] { ++fetchesEnded; });
            const HttpResponse response = co_await HttpClient::send(std::move(request));
            if (response.statusCode != 200)
                throw Failure(QStringLiteral("第%1页失败").arg(page));
            const std::optional<Json> body = parseJson(response.text());
            PagedListModel::Page result;
            for (const Json &title : body->at("items"))
                result.items.append(QVariant::fromValue(Row{fromStd(title.get<std::string>())}));
            result.hasMore = body->at("more").get<bool>();
            co_return result;
        };
    }

    static QString titles(const PagedListModel &model)
    {
        QStringList out;
        const int role = model.roleNames().key("title");
        for (int row = 0; row < model.rowCount(); ++row)
            out.append(model.data(model.index(row), role).toString());
        return out.join(QLatin1Char(','));
    }

private Q_SLOTS:
    // Each row: the peer's answers by tag, then steps run in order: "reload TAG" / "more TAG" send a
    // request answered as scripted for TAG; "settle" waits until no answer is outstanding.
    void pages_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("currentPage");

        QTest::newRow("first page, then two more until the end")
            << QStringList{"a 0 200 2 more", "b 0 200 2 more", "c 0 200 1 end"}
            << QStringList{"reload a", "settle", "more b", "settle", "more c", "settle"}
            << "a,a,b,b,c" << false << false << 2;
        QTest::newRow("an older first page arriving last is dropped")
            << QStringList{"old 300 200 2 end", "new 0 200 1 end"}
            << QStringList{"reload old", "reload new", "settle"}
            << "new" << false << false << 0;
        QTest::newRow("three overlapping loads: the newest wins whatever the order")
            << QStringList{"x 200 200 1 end", "y 400 200 2 end", "z 100 200 3 end"}
            << QStringList{"reload x", "reload y", "reload z", "settle"}
            << "z,z,z" << false << false << 0;
        QTest::newRow("a failed further page steps back and is asked again")
            << QStringList{"a 0 200 2 more", "bad 0 500 0 end", "b 0 200 1 end"}
            << QStringList{"reload a", "settle", "more bad", "settle", "more b", "settle"}
            << "a,a,b" << false << false << 1;
        QTest::newRow("a reload during a further page drops that page")
            << QStringList{"a 0 200 2 more", "late 300 200 2 more", "fresh 0 200 1 more"}
            << QStringList{"reload a", "settle", "more late", "reload fresh", "settle"}
            << "fresh" << true << false << 0;
        QTest::newRow("a failing first page after a good one keeps the items but fails")
            << QStringList{"a 0 200 2 end", "bad 0 500 0 end"}
            << QStringList{"reload a", "settle", "reload bad", "settle"}
            << "a,a" << true << true << 0;
        QTest::newRow("an empty first page")
            << QStringList{"none 0 200 0 end"} << QStringList{"reload none", "settle"}
            << "" << false << false << 0;
    }

    void pages()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, steps);
        script(answers);
        PagedListModel model(Row::staticMetaObject);
        model.setFetcher(fetcher());
        for (const QString &step : steps) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            nextTag = step.section(QLatin1Char(' '), 1, 1);
            const int before = int(server.requests().size());
            if (verb == QLatin1String("reload"))
                model.reload();
            else if (verb == QLatin1String("more"))
                QVERIFY2(model.loadMore(), qPrintable(step));
            else
                QTRY_VERIFY_WITH_TIMEOUT(!model.loading() && !model.loadingMore(), 3000);
            // Each request reaches the peer before the next step, so the order of sending is the given one.
            if (verb != QLatin1String("settle"))
                QTRY_COMPARE_WITH_TIMEOUT(int(server.requests().size()), before + 1, 2000);
        }
        // Slow answers to superseded requests still arrive; they must change nothing. The model
        // has dealt with each one by the time its fetch has ended.
        QTRY_COMPARE_WITH_TIMEOUT(fetchesEnded, int(server.requests().size()), 3000);
        QTEST(titles(model), "titles");
        QTEST(model.hasMore(), "hasMore");
        QTEST(!model.error().isEmpty(), "failed");
        QTEST(model.currentPage(), "currentPage");
        QCOMPARE(model.count(), model.rowCount());
    }

    // A further page is never asked for while one is in flight, before the first page, after the
    // last one, or while the first page has failed.
    void loadMoreRefusals()
    {
        script({"a 200 200 2 more", "b 300 200 1 more", "end 0 200 1 end", "bad 0 500 0 end"});
        PagedListModel model(Row::staticMetaObject);
        model.setFetcher(fetcher());
        nextTag = QStringLiteral("a");
        model.reload();
        QVERIFY(!model.loadMore()); // first page in flight
        QTRY_VERIFY(model.loaded());
        nextTag = QStringLiteral("b");
        QVERIFY(model.loadMore());
        QVERIFY(!model.loadMore()); // further page in flight
        QTRY_VERIFY(!model.loadingMore());
        nextTag = QStringLiteral("end");
        model.reload();
        QTRY_VERIFY(model.loaded());
        QVERIFY(!model.loadMore()); // nothing more
        nextTag = QStringLiteral("bad");
        model.reload();
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.error(), QStringLiteral("Exception: 第0页失败"));
        QVERIFY(!model.loadMore()); // the list is not shown
    }

    void failureSignalsAndText()
    {
        script({"a 0 200 1 more", "bad 0 500 0 end"});
        PagedListModel model(Row::staticMetaObject);
        model.setFetcher(fetcher());
        QSignalSpy failed(&model, &PagedListModel::pageFailed);
        nextTag = QStringLiteral("a");
        model.reload();
        QTRY_VERIFY(model.loaded());
        nextTag = QStringLiteral("bad");
        QVERIFY(model.loadMore());
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toInt(), 1);
        QCOMPARE(model.moreError(), QStringLiteral("Exception: 第1页失败"));
        QVERIFY(model.error().isEmpty());
        QCOMPARE(model.count(), 1);
    }

    void localEdits()
    {
        script({"a 0 200 3 end"});
        PagedListModel model(Row::staticMetaObject);
        model.setFetcher(fetcher());
        nextTag = QStringLiteral("a");
        model.reload();
        QTRY_COMPARE(model.count(), 3);
        model.replaceAt(1, QVariant::fromValue(Row{QStringLiteral("b")}));
        QCOMPARE(titles(model), QStringLiteral("a,b,a"));
        QCOMPARE(model.removeIf([](const QVariant &v) { return v.value<Row>().title == QLatin1String("a"); }), 2);
        QCOMPARE(titles(model), QStringLiteral("b"));
        QCOMPARE(model.itemAt<Row>(0).title, QStringLiteral("b"));
        QCOMPARE(model.data(model.index(0), PagedListModel::kItemRole).value<Row>().title, QStringLiteral("b"));
        model.removeAt(0);
        QCOMPARE(model.count(), 0);
    }

    // The model may go while a page is on its way.
    void destroyedWhileLoading()
    {
        script({"slow 200 200 2 end"});
        auto *model = new PagedListModel(Row::staticMetaObject);
        model->setFetcher(fetcher());
        nextTag = QStringLiteral("slow");
        model->reload();
        QTRY_COMPARE(int(server.requests().size()), 1);
        delete model;
        QTRY_COMPARE(fetchesEnded, 1); // the answer came back to no model
    }
};

QTEST_GUILESS_MAIN(PagedListModelTest)
#include "tst_paged_list_model.moc"
