// Bytes of a 10-event page to records, and of an article list page to summaries, on the client's
// read path. Given an older build of this benchmark (--baseline, built from an older commit by
// bench/read_path/build-baseline.sh), it runs that build beside this one, in one run: the older
// build serves in a child process and the two take turns in every round, so load on the machine
// falls on both alike. Each figure is the median over rounds of the thread's CPU time per page
// (what other processes do not inflate) and of the wall time.
//
// Usage: read_path_bench [--baseline OLD_READ_PATH_BENCH] [--rounds N] [page.json]
//        (default page: the reference server's answer to the demo account's first page)
// This file is built against older commits too: it uses only what the read path has offered
// since the screens read the decoded document in place.
#include "api_service.h"
#include "article_list_state.h"
#include "http_client.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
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
    double cpuUs = 0;
    double wallUs = 0;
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

HttpResponse jsonResponse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    HttpResponse response;
    response.statusCode = 200;
    response.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    response.body = file.readAll();
    return response;
}

// The measured parts of the read path, by name, over one event page and one article page.
class ReadPath
{
public:
    ReadPath(const QString &eventPage, const QString &articlePage)
        : m_events(jsonResponse(eventPage))
        , m_articles(jsonResponse(articlePage))
        , m_decoded(decodeJson(m_events))
    {
        m_parts = {
            {"records", [this] { (void)ApiService::readEventPage(decodeJson(m_events).root()); }},
            {"document", [this] { (void)decodeJson(m_events); }},
            {"from-document", [this] { (void)ApiService::readEventPage(m_decoded.root()); }},
            {"console", [this] { (void)m_events.consoleText(); }},
            {"summaries", [this] { (void)summaries(); }},
        };
    }

    Sample run(const std::string &part, int iterations) const { return sample(m_parts.at(part), iterations); }

    // What both builds must read alike for their figures to compare.
    QByteArray digest() const
    {
        const EventListPage page = ApiService::readEventPage(decodeJson(m_events).root());
        QByteArray text = QByteArray::number(page.hasNext) + ' ' + QByteArray::number(page.totalElements);
        const auto when = [](const std::optional<IsoDateTime> &t) { return t ? t->toString().toUtf8() : QByteArray("-"); };
        for (const Event &e : page.events) {
            text += '\n' + QByteArray::number(e.id) + ' ' + e.title.toUtf8() + ' ' + e.description.toUtf8() + ' '
                + e.solarDate.toString(Qt::ISODate).toUtf8() + ' ' + QByteArray::number(e.daysUntil) + ' '
                + when(e.nextReminderDate) + ' ' + when(e.updatedAt) + ' ' + QByteArray::fromStdString(e.toJson().dump());
            for (const Json &entry : e.customDataList.value_or(QList<Json>()))
                text += ' ' + QByteArray::fromStdString(entry.dump());
        }
        for (const QVariant &v : summaries()) {
            const auto s = v.value<ArticleSummary>();
            text += '\n' + QByteArray::number(s.articleId) + ' ' + QByteArray::number(s.openable) + ' ' + s.title.toUtf8()
                + ' ' + s.desc.toUtf8() + ' ' + s.accessibleName.toUtf8();
        }
        return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
    }

    qsizetype eventBytes() const { return m_events.body.size(); }
    qsizetype articleBytes() const { return m_articles.body.size(); }

private:
    QVariantList summaries() const
    {
        const JsonDocument doc = decodeJson(m_articles);
        return ArticleListState::summaries(*doc.root().find("data"));
    }

    HttpResponse m_events, m_articles;
    JsonDocument m_decoded;
    std::map<std::string, std::function<void()>> m_parts;
};

// The baseline's side: answers "digest" and "<part> <iterations>" lines on standard input with
// one line each (the digest, or "<cpu µs> <wall µs>").
int serve(const ReadPath &path)
{
    std::string part;
    while (std::cin >> part) {
        if (part == "digest") {
            std::printf("%s\n", path.digest().constData());
        } else {
            int iterations = 0;
            std::cin >> iterations;
            const Sample s = path.run(part, iterations);
            std::printf("%.4f %.4f\n", s.cpuUs, s.wallUs);
        }
        std::fflush(stdout);
    }
    return 0;
}

class Baseline
{
public:
    explicit Baseline(const QString &binary, const QStringList &pages)
    {
        m_process.setProgram(binary);
        m_process.setArguments(QStringList{QStringLiteral("--serve")} + pages);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted()) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(binary));
            std::exit(1);
        }
    }
    ~Baseline()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }

    QByteArray ask(const QByteArray &line)
    {
        m_process.write(line + '\n');
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(-1)) {
                std::fprintf(stderr, "the baseline stopped answering\n");
                std::exit(1);
            }
        }
        return m_process.readLine().trimmed();
    }

    Sample run(const std::string &part, int iterations)
    {
        const QList<QByteArray> words = ask(QByteArray::fromStdString(part) + ' ' + QByteArray::number(iterations)).split(' ');
        return {words.value(0).toDouble(), words.value(1).toDouble()};
    }

private:
    QProcess m_process;
};

void measure(const char *what, const std::string &part, const ReadPath &path, Baseline *baseline, int rounds)
{
    const int iterations = 40;
    std::vector<double> nowCpu, nowWall, beforeCpu, beforeWall;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which goes first, so neither always runs on a warmer machine.
        Sample before;
        if (baseline && r % 2 == 0)
            before = baseline->run(part, iterations);
        const Sample now = path.run(part, iterations);
        if (baseline && r % 2 == 1)
            before = baseline->run(part, iterations);
        nowCpu.push_back(now.cpuUs);
        nowWall.push_back(now.wallUs);
        beforeCpu.push_back(before.cpuUs);
        beforeWall.push_back(before.wallUs);
    }
    const double nc = median(nowCpu), nw = median(nowWall);
    if (!baseline) {
        std::printf("%-36s %9.1f   %9.1f\n", what, nc, nw);
        return;
    }
    const double bc = median(beforeCpu), bw = median(beforeWall);
    std::printf("%-36s %9.1f %9.1f %7.3fx   %9.1f %9.1f %7.3fx\n", what, bc, nc, nc / bc, bw, nw, nw / bw);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--serve") && args.size() == 3)
        return serve(ReadPath(args[1], args[2]));

    QString baselineBinary, eventPage = QStringLiteral(MIRELUNE_READ_PATH_PAGE);
    int rounds = 31;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--baseline") && i + 1 < args.size())
            baselineBinary = args[++i];
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(3, args[++i].toInt());
        else
            eventPage = args[i];
    }
    const QString articlePage = QStringLiteral(MIRELUNE_READ_PATH_ARTICLES);
    const ReadPath path(eventPage, articlePage);
    std::unique_ptr<Baseline> baseline;
    if (!baselineBinary.isEmpty()) {
        baseline = std::make_unique<Baseline>(baselineBinary, QStringList{eventPage, articlePage});
        // Both builds must read the same records, or the comparison means nothing.
        if (baseline->ask("digest") != path.digest()) {
            std::fprintf(stderr, "the two builds read different records\n");
            return 1;
        }
    }

    std::printf("event page: %s, %lld bytes; article page: %lld bytes; %d rounds, medians per page\n",
                qPrintable(eventPage), qlonglong(path.eventBytes()), qlonglong(path.articleBytes()), rounds);
    if (baseline) {
        std::printf("%-36s %9s %9s %8s   %9s %9s %8s\n", "", "CPU µs", "", "", "wall µs", "", "");
        std::printf("%-36s %9s %9s %8s   %9s %9s %8s\n", "", "baseline", "now", "ratio", "baseline", "now", "ratio");
    } else {
        std::printf("%-36s %9s   %9s\n", "", "CPU µs", "wall µs");
    }
    measure("event page: bytes to records", "records", path, baseline.get(), rounds);
    measure("  bytes to decoded document", "document", path, baseline.get(), rounds);
    measure("  decoded document to records", "from-document", path, baseline.get(), rounds);
    measure("  the body's console line", "console", path, baseline.get(), rounds);
    measure("article page: bytes to summaries", "summaries", path, baseline.get(), rounds);
    return 0;
}
