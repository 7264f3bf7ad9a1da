#include "routes.h"

#include "calendar.h"
#include "security.h"

namespace mirelune {

int RouteContext::today() const { return cal::toLocal(now()).jd; }

Account RouteContext::requireUser(const httplib::Request &req, Connection &c) {
    const std::string h = req.get_header_value("Authorization");
    if (h.empty()) throw HttpError(401, "未登录，请先登录");
    if (h.rfind("Bearer ", 0) != 0) throw HttpError(401, "Token无效，请重新登录");
    auto r = security::verifyJwt(app.jwtKey(), h.substr(7), now());
    if (r.error == security::JwtError::Expired) throw HttpError(401, "Token已过期，请重新登录");
    if (r.error != security::JwtError::None) throw HttpError(401, "Token无效，请重新登录");
    auto u = AccountStore(c).byId(r.claims.userId);
    if (!u || u->tokenVersion != r.claims.tokenVersion) throw HttpError(401, "Token已失效，请重新登录");
    return *u;
}

std::string RouteContext::issueToken(const Account &u) {
    security::Claims cl;
    cl.userId = u.id;
    cl.iat = now();
    cl.exp = cl.iat + app.config().tokenLifetime;
    cl.tokenVersion = u.tokenVersion;
    return security::signJwt(app.jwtKey(), cl, std::to_string(u.id));
}

} // namespace mirelune
