#pragma once
// What every route area shares: the clock, the signed-in caller, and one mapping of failures to answers.
#include "accounts.h"
#include "app.h"
#include "http_util.h"

#include <iostream>

namespace mirelune {

class RouteContext {
public:
    explicit RouteContext(App &app) : app(app) {}

    App &app;

    int64_t now() const { return app.clock().now(); }
    int today() const;

    struct Caller {
        Account account;
        security::Claims claims;
    };
    // The account behind the bearer token, or HttpError 401.
    Caller requireCaller(const httplib::Request &req, Connection &c);
    Account requireUser(const httplib::Request &req, Connection &c) { return requireCaller(req, c).account; }
    // The client's address for per-client limits: the peer, or the X-Real-IP a trusted proxy set.
    std::string clientAddress(const httplib::Request &req) const;
    // A token for a session: a new one at sign-in, the caller's own at renewal.
    std::string issueToken(const Account &u, const std::string &session);

    // HttpError and storage failures become JSON answers, never a crash.
    template <class F> static httplib::Server::Handler wrap(F f) {
        return [f = std::move(f)](const httplib::Request &req, httplib::Response &res) {
            try {
                try {
                    f(req, res);
                } catch (const DbUnavailable &) {
                    // A read goes once more, on a new connection (the broken one is gone); a write
                    // is answered 503, as its outcome is unknown.
                    if (req.method != "GET" && req.method != "HEAD") throw;
                    res.status = -1;
                    res.body.clear();
                    res.headers.erase("Content-Type");
                    f(req, res);
                }
            } catch (const HttpError &e) {
                http::replyMessage(res, e.status, e.what());
            } catch (const DbError &e) {
                std::cerr << "database error on " << req.method << " " << req.path << ": " << e.what() << std::endl;
                http::replyMessage(res, 503, "服务暂时不可用，请稍后重试");
            } catch (const std::exception &e) {
                std::cerr << "error on " << req.method << " " << req.path << ": " << e.what() << std::endl;
                http::replyMessage(res, 500, "服务器内部错误");
            }
        };
    }
    // A handler that is a method of a route area kept alive by the handler itself.
    template <class Area, class M> static httplib::Server::Handler bind(const std::shared_ptr<Area> &a, M m) {
        return wrap([a, m](const httplib::Request &req, httplib::Response &res) { ((*a).*m)(req, res); });
    }
};

void installAuthRoutes(httplib::Server &srv, RouteContext &ctx);
void installEventRoutes(httplib::Server &srv, RouteContext &ctx);
void installRecordRoutes(httplib::Server &srv, RouteContext &ctx);

} // namespace mirelune
