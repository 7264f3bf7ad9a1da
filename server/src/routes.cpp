/*
 * Implements the helpers every route area shares: the caller's local day, the client address for
 * per-client limits, the bearer-token check and token issuing. requireCaller uses the session
 * cache only when the connection is not PostgreSQL. Otherwise it verifies the signed token and
 * reads the account row on every request. issueToken writes the account's current tokenVersion and
 * a session id into the claims, and requireCaller later checks both against the stored account
 * through accepts.
 */
#include "routes.h"

#include <algorithm>

#include "calendar.h"
#include "security.h"

namespace mirelune {

int RouteContext::today() const { return cal::toLocal(now()).jd; }

std::string RouteContext::clientAddress(const httplib::Request &req) const {
    const auto &trusted = app.config().trustedProxies;
    // Only a peer listed in trustedProxies may name another address; an X-Real-IP sent by any
    // other peer is ignored.
    if (std::find(trusted.begin(), trusted.end(), req.remote_addr) == trusted.end()) return req.remote_addr;
    // The header is refused if it is longer than 45 characters, the longest textual IPv6 form, or
    // if it holds anything but hex digits, dots and colons.
    const std::string forwarded = req.get_header_value("X-Real-IP");
    // A proxy that set nothing usable leaves its own address: the limits stay, only coarser.
    if (forwarded.empty() || forwarded.size() > 45 ||
        forwarded.find_first_not_of("0123456789abcdefABCDEF.:") != std::string::npos)
        return req.remote_addr;
    return forwarded;
}

RouteContext::Caller RouteContext::requireCaller(const httplib::Request &req, Connection &c) {
    const std::string h = req.get_header_value("Authorization");
    if (h.empty()) throw HttpError(401, "未登录，请先登录");
    if (h.rfind("Bearer ", 0) != 0) throw HttpError(401, "Token无效，请重新登录");
    const std::string token = h.substr(7);
    const int64_t t = now();
    // Instances sharing a PostgreSQL database cannot tell each other about a password change in
    // time: there the account row is read every time.
    const bool cached = !c.postgres();
    if (cached)
        if (auto hit = app.sessions().find(token, t)) return {std::move(hit->account), std::move(hit->claims)};
    // The epoch is read before the token is verified and the account read, and it is handed to
    // store together with that result.
    const uint64_t epoch = app.sessions().epoch();
    auto r = security::verifyJwt(app.mac(), token, t);
    if (r.error == security::JwtError::Expired) throw HttpError(401, "Token已过期，请重新登录");
    if (r.error != security::JwtError::None) throw HttpError(401, "Token无效，请重新登录");
    auto u = AccountStore(c).byId(r.claims.userId);
    if (!u || !u->accepts(r.claims.tokenVersion, r.claims.session)) throw HttpError(401, "Token已失效，请重新登录");
    if (cached) app.sessions().store(token, {*u, r.claims, 0}, epoch, t);
    return {std::move(*u), std::move(r.claims)};
}

std::string RouteContext::issueToken(const Account &u, const std::string &session) {
    security::Claims cl;
    cl.userId = u.id;
    cl.iat = now();
    // The expiry is the issue time plus tokenLifetime; for example, a token issued at 1000 with a
    // lifetime of 3600 expires at 4600.
    cl.exp = cl.iat + app.config().tokenLifetime;
    cl.tokenVersion = u.tokenVersion;
    cl.session = session;
    return security::signJwt(app.mac(), cl, std::to_string(u.id));
}

} // namespace mirelune
