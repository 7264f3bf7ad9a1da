// How long the UI thread spends on the largest answer each endpoint accepts (decode, records,
// text for the screen). Every figure should stay well under 100 ms, the longest pause a window
// may take; if one does not, that decode belongs on a worker thread.
#include "api_service.h"
#include "event.h"
#include "http_client.h"
#include "terms_dialog_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

HttpResponse answer(QByteArray body, int status = 200, QByteArray type = "application/json")
{
    HttpResponse r;
    r.statusCode = status;
    r.headers.append({"Content-Type", type});
    r.body = std::move(body);
    return r;
}

// As the HTTP layer hands it over: a large body already decoded by its worker thread.
HttpResponse arrived(const HttpResponse &raw)
{
    HttpResponse r = raw;
    if (r.body.size() >= HttpResponse::kDecodeOffThreadBytes) {
        HttpResponse::Decoded d;
        d.json = raw.takeDocument(&d.error);
        r.decoded = std::make_shared<HttpResponse::Decoded>(std::move(d));
    }
    return r;
}

// The UI thread's share of handling `raw` with `work`: the worker's decode is done beforehand.
double uiMillis(const HttpResponse &raw, const std::function<void(const HttpResponse &)> &work, int runs = 7)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const HttpResponse r = arrived(raw);
        QElapsedTimer t;
        t.start();
        work(r);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Pads a body to just under `limit` with the given repeated piece placed by `wrap`.
QByteArray filled(qint64 limit, const QByteArray &head, const QByteArray &piece, const QByteArray &tail)
{
    QByteArray body = head;
    while (body.size() + piece.size() + tail.size() < limit)
        body += piece;
    return body + tail;
}

double medianMillis(const std::function<void()> &work, int runs = 7)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char *what, double ms)
{
    // Lines in brackets are worker-thread time: shown for scale, not a pause of the window.
    const bool worker = what[0] == ' ';
    std::printf("%-62s %8.1f ms%s\n", what, ms, worker || ms < 100 ? "" : "   <-- over 100 ms");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    const TransportLimits limits;

    // A page of 100 events (the most a page may hold) filling 1 MB with custom entries.
    {
        QByteArray event = R"({"id":1,"title":"妈妈的生日","category":1,"solarYear":2030,"solarMonth":5,"solarDay":8,)"
                           R"("repeatType":"YEARLY","repeatInterval":0,"status":"ACTIVE","userId":7,"customData":[)";
        const QByteArray entry = R"({"dataKey":"礼物","dataValue":"一束花和一张贺卡一束花和一张贺卡","dataOrder":1},)";
        const qint64 perEvent = limits.pageBytes / 100 - event.size() - 8;
        for (qint64 n = 0; n + entry.size() < perEvent; n += entry.size())
            event += entry;
        event.chop(1);
        event += "]}";
        QByteArray body = "{\"content\":[";
        for (int i = 0; i < 100; ++i)
            body += (i ? "," : "") + event;
        body += "],\"hasNext\":true,\"totalElements\":1000}";
        const HttpResponse r = answer(body);
        report("event page, 1 MB: 100 events with custom entries: records", uiMillis(r, [](const HttpResponse &a) {
                   (void)ApiService::readEventPage(ApiService::handleResponse(a).root());
               }));
    }
    // 1 MB of tiny items: the parse the item bound comes after.
    {
        const HttpResponse r = answer(filled(limits.pageBytes, "{\"content\":[", "{},", "{}]}"));
        report("event page, 1 MB of {} items: refused", uiMillis(r, [](const HttpResponse &a) {
                   const JsonDocument data = ApiService::handleResponse(a);
                   (void)data.root().size();
               }));
        report("  (its decode on the worker thread)", medianMillis([&] { (void)r.takeDocument(); }));
    }
    // 1 MB of nesting within the bound.
    {
        const HttpResponse r = answer(filled(limits.pageBytes, "[", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]],", "0]"));
        report("event page, 1 MB of 33-deep arrays: refused", uiMillis(r, [](const HttpResponse &a) { (void)ApiService::handleResponse(a); }));
    }
    // An article of 4 MB: one long HTML text, and 4 MB of small numbers.
    {
        const HttpResponse r = answer(filled(limits.documentBytes, R"({"code":0,"data":{"info":{"id":1,"content":")",
                                             "<p>生日提醒的使用说明。</p>", R"("}}})"));
        report("article, 4 MB HTML text: the article handed over", uiMillis(r, [](const HttpResponse &a) { (void)decodeJson(a); }));
        report("  (its decode on the worker thread)", medianMillis([&] { (void)r.takeDocument(); }));
        const HttpResponse n = answer(filled(limits.documentBytes, R"({"code":0,"data":{"info":{"x":[)", "0,", R"(0]}}})"));
        report("article, 4 MB of numbers: handed over and dropped", uiMillis(n, [](const HttpResponse &a) { (void)decodeJson(a); }));
        const JsonDocument doc = decodeJson(answer(filled(limits.documentBytes, R"({"data":{"info":{"content":")",
                                                            "<p>生日提醒的使用说明。</p>", R"("}}})")));
        report("terms, 4 MB HTML: text for the dialog (capped)", medianMillis([&] { (void)TermsDialogState::plainContent(doc.root()); }));
    }
    // A 1 MB error page (the most a page answer holds): the message shown and the console line.
    {
        const HttpResponse r = answer(filled(limits.pageBytes, "<html><body><h1>Error</h1><p>", "错误详情 ", "</p></body></html>"),
                                      500, "text/html; charset=utf-8");
        report("error page, 1 MB HTML: failure text", uiMillis(r, [](const HttpResponse &r) {
                   try {
                       (void)ApiService::handleResponse(r);
                   } catch (const std::exception &) {
                   }
               }));
    }
    // A sign-in answer at its 64 KB bound with a long token: decode and the masked console line.
    {
        const HttpResponse r = answer(filled(limits.accountBytes, R"({"token":")", "eyJhbGciOiJIUzI1NiJ9", R"("})"));
        report("sign-in answer, 64 KB token: decode + console line", uiMillis(r, [](const HttpResponse &r) {
                   (void)decodeJson(r);
                   (void)r.consoleText();
               }));
    }
    return 0;
}
