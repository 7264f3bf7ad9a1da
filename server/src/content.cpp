// Content site: articles and the two terms texts, in the code/msg/data envelope.
#include "app.h"
#include "content_articles.h"
#include "http_util.h"

namespace mirelune {

using namespace http;

namespace {

Json envelope(Json data) { return Json{{"code", 0}, {"msg", "success"}, {"data", std::move(data)}}; }

void fail(httplib::Response &res, int status, int code, const std::string &msg) {
    reply(res, status, Json{{"code", code}, {"msg", msg}, {"data", nullptr}});
}

// Content-site parameters arrive as text; anything but a plain decimal number is refused.
std::optional<int64_t> num(const httplib::Request &req, const char *k, std::optional<int64_t> dflt) {
    // A missing or empty parameter yields dflt; a nullopt default makes the parameter required,
    // because the caller rejects nullopt.
    if (!req.has_param(k) || req.get_param_value(k).empty()) return dflt;
    const std::string v = req.get_param_value(k);
    // Capping at nine digits keeps stoll from overflowing and keeps page*limit and the int cast in
    // the terms route exact. Leading zeros pass, so "007" reads as 7.
    if (v.size() > 9) return std::nullopt;
    for (char ch : v)
        if (ch < '0' || ch > '9') return std::nullopt;
    return std::stoll(v);
}

} // namespace

void App::installContentRoutes() {
    auto list = [](const httplib::Request &req, httplib::Response &res) {
        auto cat = num(req, "id", std::nullopt), page = num(req, "page", 1), limit = num(req, "limit", 10);
        // A missing category, a page below 1 or a limit outside 1..50 gets HTTP 400 with the same
        // value as the envelope code.
        if (!cat || !page || !limit || *page < 1 || *limit < 1 || *limit > 50) return fail(res, 400, 400, "参数错误");
        std::vector<const content::Article *> items;
        for (const auto &a : content::articles())
            if (a.category == *cat) items.push_back(&a);
        Json arr = Json::array();
        // Example: page 2 with limit 10 takes indices 10 through 19. A page past the end still
        // answers 200, with an empty list.
        for (size_t i = size_t((*page - 1) * *limit); i < items.size() && i < size_t(*page * *limit); ++i)
            arr.push_back(Json{{"id", items[i]->id}, {"title", items[i]->title}, {"desc", items[i]->desc},
                               {"createTime", items[i]->date}});
        // "total" is the number of pages: the client asks for more while its page is below it.
        const int64_t pages = std::max<int64_t>(1, (int64_t(items.size()) + *limit - 1) / *limit);
        // Example: 23 matching articles with limit 10 give 3 pages. No matches still give 1, while
        // count is 0.
        reply(res, 200, envelope(Json{{"list", arr}, {"total", pages}, {"count", items.size()}}));
    };
    // The same handler serves the path with and without a trailing slash.
    content_->Get("/api/index/articleList/", list);
    content_->Get("/api/index/articleList", list);

    auto info = [](const httplib::Request &req, httplib::Response &res) {
        auto id = num(req, "id", std::nullopt);
        if (!id) return fail(res, 400, 400, "参数错误");
        // Linear scan over every category; the first article with a matching id answers.
        for (const auto &a : content::articles())
            if (a.id == *id)
                return reply(res, 200,
                             envelope(Json{{"info", Json{{"id", a.id}, {"title", a.title}, {"desc", a.desc},
                                                         {"content", a.html}, {"createTime", a.date}}}}));
        fail(res, 404, 404, "文章不存在");
    };
    content_->Get("/api/index/articleInfo/", info);
    content_->Get("/api/index/articleInfo", info);

    content_->Get("/api/index", [](const httplib::Request &req, httplib::Response &res) {
        auto id = num(req, "id", std::nullopt);
        // terms returns nullptr for any id other than 1 or 2, so an unknown id and a missing one
        // both end in 404.
        const content::Article *t = id ? content::terms(int(*id)) : nullptr;
        if (!t) return fail(res, 404, 404, "内容不存在");
        reply(res, 200, envelope(Json{{"info", Json{{"id", t->id}, {"title", t->title}, {"content", t->html},
                                                      {"createTime", t->date}}}}));
    });
}

} // namespace mirelune
