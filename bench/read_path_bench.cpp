// Bytes of a 10-event page to records: the read path before the fast decoder (ordered decoder over
// the body's text, member reader over its tree; kept in read_path/baseline.h) beside today's
// (decodeJson, ApiService::readEventPage), in one run. The two take turns in every round, so load
// on the machine falls on both alike; each figure is the median over rounds of the thread's CPU
// time per page (what other processes do not inflate) and of the wall time.
//
// Then the same for a page of the article list (the reference server's first page of tutorials):
// before, the decoded document copied into an ordered Json and the summaries read from that; now,
// the summaries read from the document in place.
//
// Usage: read_path_bench [page.json] [rounds]   (default: the reference server's demo page)
#include "api_service.h"
#include "article_list_state.h"
#include "console.h"
#include "http_client.h"
#include "read_path/articles_baseline.h"
#include "read_path/baseline.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double threadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

double wallNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

struct Sample {
    double cpuUs;
    double wallUs;
};

// One sample: `iterations` runs of work, per run.
Sample sample(const std::function<void()> &work, int iterations)
{
    const double c0 = threadCpuNs();
    const double w0 = wallNs();
    for (int i = 0; i < iterations; ++i)
        work();
    return {(threadCpuNs() - c0) / 1e3 / iterations, (wallNs() - w0) / 1e3 / iterations};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Pair {
    const char *what;
    std::function<void()> before;
    std::function<void()> now;
};

void measure(const Pair &p, int rounds, int iterations)
{
    std::vector<double> beforeCpu, beforeWall, nowCpu, nowWall;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which goes first, so neither always runs on a warmer cache.
        const bool beforeFirst = r % 2 == 0;
        Sample a{}, b{};
        if (beforeFirst) {
            a = sample(p.before, iterations);
            b = sample(p.now, iterations);
        } else {
            b = sample(p.now, iterations);
            a = sample(p.before, iterations);
        }
        beforeCpu.push_back(a.cpuUs);
        beforeWall.push_back(a.wallUs);
        nowCpu.push_back(b.cpuUs);
        nowWall.push_back(b.wallUs);
    }
    const double bc = median(beforeCpu), nc = median(nowCpu), bw = median(beforeWall), nw = median(nowWall);
    std::printf("%-44s %9.1f %9.1f %7.3fx   %9.1f %9.1f %7.3fx\n", p.what, bc, nc, nc / bc, bw, nw, nw / bw);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(MIRELUNE_READ_PATH_PAGE);
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 31;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    HttpResponse response;
    response.statusCode = 200;
    response.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    response.body = file.readAll();

    // Both paths must give the same records, or the comparison means nothing.
    const Json oldDoc = baseline::decodeBody(response);
    Json consumed = oldDoc; // the old reader moves custom entries out of the document
    const EventListPage before = baseline::readPage(consumed);
    const EventListPage now = ApiService::readEventPage(decodeJson(response).root());
    bool same = before.events.size() == now.events.size() && before.hasNext == now.hasNext
        && before.totalElements == now.totalElements;
    for (qsizetype i = 0; same && i < now.events.size(); ++i) {
        const Event &a = before.events[i], &b = now.events[i];
        same = a.id == b.id && a.title == b.title && a.description == b.description && a.solarDate == b.solarDate
            && a.daysUntil == b.daysUntil && a.nextReminderDate == b.nextReminderDate && a.updatedAt == b.updatedAt
            && a.reminderConfigs == b.reminderConfigs && a.customDataList == b.customDataList && a.toJson() == b.toJson();
    }
    if (!same) {
        std::fprintf(stderr, "the two paths read different records\n");
        return 1;
    }

    std::printf("page: %s, %lld bytes, %lld events; %d rounds, medians per page\n", qPrintable(path),
                qlonglong(response.body.size()), qlonglong(now.events.size()), rounds);
    std::printf("%-44s %9s %9s %8s   %9s %9s %8s\n", "", "CPU µs", "", "", "wall µs", "", "");
    std::printf("%-44s %9s %9s %8s   %9s %9s %8s\n", "", "before", "now", "ratio", "before", "now", "ratio");

    const int iterations = 40;
    measure({"bytes to records (the goal: at most 0.2x)",
             [&] {
                 Json doc = baseline::decodeBody(response);
                 const EventListPage page = baseline::readPage(doc);
                 (void)page;
             },
             [&] {
                 const EventListPage page = ApiService::readEventPage(decodeJson(response).root());
                 (void)page;
             }},
            rounds, iterations);
    measure({"  bytes to decoded document",
             [&] { (void)baseline::decodeBody(response); },
             [&] { (void)decodeJson(response); }},
            rounds, iterations);
    {
        const JsonDocument decoded = decodeJson(response);
        measure({"  decoded document to records",
                 [&] {
                     // The old reader moved entries out of the document it owned: it reads a fresh copy.
                     Json doc = oldDoc;
                     (void)baseline::readPage(doc);
                 },
                 [&] { (void)ApiService::readEventPage(decoded.root()); }},
                rounds, iterations);
        const Json copy = oldDoc;
        measure({"    (copying the ordered document, in the line above)", [&] { Json doc = copy; }, [] {}}, rounds,
                iterations);
    }
    measure({"the body's console line (consoleText)",
             [&] {
                 // Before: the same head of the body, scanned for secrets whatever it held.
                 HttpResponse head;
                 head.headers = response.headers;
                 head.body = response.body.left(kConsoleBodyChars * 4 + 4);
                 (void)(baseline::maskSecrets(head.text().left(kConsoleBodyChars))
                        + QStringLiteral("…（共%1字节）").arg(response.body.size()));
             },
             [&] { (void)response.consoleText(); }},
            rounds, iterations);

    QFile articlesFile(QStringLiteral(MIRELUNE_READ_PATH_ARTICLES));
    if (!articlesFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", MIRELUNE_READ_PATH_ARTICLES);
        return 1;
    }
    HttpResponse articles = response;
    articles.body = articlesFile.readAll();
    const auto summariesNow = [&] {
        const JsonDocument doc = decodeJson(articles);
        return ArticleListState::summaries(*doc.root().find("data"));
    };
    const QVariantList oldSummaries = articles_baseline::summaries(articles_baseline::contentData(articles));
    const QVariantList newSummaries = summariesNow();
    bool sameSummaries = oldSummaries.size() == newSummaries.size();
    for (qsizetype i = 0; sameSummaries && i < newSummaries.size(); ++i) {
        const auto a = oldSummaries[i].value<ArticleSummary>(), b = newSummaries[i].value<ArticleSummary>();
        sameSummaries = a.articleId == b.articleId && a.openable == b.openable && a.title == b.title && a.desc == b.desc
            && a.accessibleName == b.accessibleName;
    }
    if (!sameSummaries) {
        std::fprintf(stderr, "the two paths read different article summaries\n");
        return 1;
    }
    std::printf("\narticle list page: %s, %lld bytes, %lld summaries\n", MIRELUNE_READ_PATH_ARTICLES,
                qlonglong(articles.body.size()), qlonglong(newSummaries.size()));
    measure({"bytes to summaries",
             [&] { (void)articles_baseline::summaries(articles_baseline::contentData(articles)); },
             [&] { (void)summariesNow(); }},
            rounds, iterations);
    return 0;
}
