// Accounts: codes, sign-up, sign-in, tokens, password reset, profile, deletion and user look-ups.
#include "calendar.h"
#include "routes.h"
#include "security.h"

#include <arpa/inet.h>

#include <cstring>

namespace mirelune {

using namespace http;

namespace {

// Builds the account JSON that clients see. A missing email or avatar becomes null, times are
// written as local ISO strings, and the phone is included as it is stored.
Json userJson(const Account &u) {
    Json j;
    j["id"] = u.id;
    j["username"] = u.username;
    j["email"] = u.email ? Json(*u.email) : Json(nullptr);
    j["phone"] = u.phone;
    j["avatar"] = u.avatar ? Json(*u.avatar) : Json(nullptr);
    j["createdAt"] = cal::isoLocal(u.createdAt);
    j["updatedAt"] = cal::isoLocal(u.updatedAt);
    return j;
}

// Only ASCII letters and digits count. For example, "密码abc12345" passes, while "密码密码12345678" has
// no ASCII letter and fails.
bool hasLetterAndDigit(const std::string &p) {
    bool letter = false, digit = false;
    for (char ch : p) {
        letter = letter || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        digit = digit || (ch >= '0' && ch <= '9');
    }
    return letter && digit;
}

// Length is counted in UTF-8 characters, not bytes. An eight-character Chinese password of 24
// bytes passes the length test but still needs an ASCII letter and a digit.
void checkNewPassword(const std::string &p) {
    const size_t n = utf8Length(p);
    if (n < 8 || n > 20) throw HttpError(400, "密码长度应为8-20位");
    if (!hasLetterAndDigit(p)) throw HttpError(400, "密码必须包含字母和数字");
}

// Sign-up asks for at least three characters; the profile form also takes two (most Chinese names).
void checkUsername(const std::string &name, size_t shortest) {
    // Length is measured in characters. Beyond that, only a single quote and '<' are refused.
    const size_t n = utf8Length(name);
    if (n < shortest || n > 20) throw HttpError(400, "用户名长度应为" + std::to_string(shortest) + "-20位");
    if (name.find('\'') != std::string::npos || name.find('<') != std::string::npos)
        throw HttpError(400, "输入包含非法字符");
}

bool validEmail(const std::string &e) {
    auto at = e.find('@');
    return e.size() <= 100 && at != std::string::npos && at > 0 && e.find('@', at + 1) == std::string::npos &&
           e.find('.', at) != std::string::npos && e.back() != '.' && e.find(' ') == std::string::npos;
}

// A fresh random session id, carried in the token's claims and kept by refresh across renewals.
std::string newSession() { return security::randomHex(12); }

// A slot at the password-hash gate, or 429 at once: a request never waits for one.
security::HashTurn hashTurn(const char *busyMessage) {
    // The returned turn is what hashPassword, verifyPassword and dummyVerify take, so every hash
    // in these routes runs under a slot.
    auto turn = security::HashTurn::tryTake();
    if (!turn) throw HttpError(429, busyMessage);
    return std::move(*turn);
}

// The shared 429 message for a busy hash gate and for a client over its SMS caps.
constexpr const char *kBusy = "请求过于频繁，请稍后再试";

// The network an address belongs to for the SMS caps: its /24 (IPv4) or /64 (IPv6).
std::string networkOf(const std::string &address) {
    in6_addr v6{};
    in_addr v4{};
    char out[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        v4.s_addr &= htonl(0xFFFFFF00u);
        inet_ntop(AF_INET, &v4, out, sizeof(out));
        return std::string(out) + "/24";
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        // An IPv4-mapped IPv6 address carries an IPv4 address in its last four bytes. It is
        // treated as that address, so it shares the /24 of its plain form.
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            std::memcpy(&v4, v6.s6_addr + 12, 4);
            inet_ntop(AF_INET, &v4, out, sizeof(out));
            return networkOf(out);
        }
        // Zeroing the last 8 bytes keeps the first 64 bits; for example, 2001:db8:1:2:3:4:5:6
        // becomes 2001:db8:1:2::/64.
        std::memset(v6.s6_addr + 8, 0, 8);
        inet_ntop(AF_INET6, &v6, out, sizeof(out));
        return std::string(out) + "/64";
    }
    // Text that parses as neither family is used unchanged as its own network.
    return address;
}

struct AuthRoutes {
    RouteContext &ctx;

    explicit AuthRoutes(RouteContext &c) : ctx(c) {}

    // The rules are rebuilt from the configuration on each call, so issue and consume see the same
    // limits.
    CodeStore::Rules codeRules() const {
        const auto &cfg = ctx.app.config();
        CodeStore::Rules r;
        r.ttl = cfg.smsCodeTtl;
        r.resendGap = cfg.smsResendGap;
        r.maxAttempts = cfg.smsMaxAttempts;
        r.perNumberHour = cfg.smsPerNumberHour;
        r.perNumberDay = cfg.smsPerNumberDay;
        r.perClientMinute = cfg.smsPerClientMinute;
        r.perClientDay = cfg.smsPerClientDay;
        r.perNetworkMinute = cfg.smsPerNetworkMinute;
        r.perNetworkDay = cfg.smsPerNetworkDay;
        r.perMinute = cfg.smsPerMinute;
        r.failuresPerDay = cfg.codeFailuresPerDay;
        return r;
    }

    // Codes are stored as a keyed digest bound to the phone, so the same six digits sent for
    // another number do not match.
    std::string digest(const std::string &phone, const std::string &code) const {
        return security::codeDigest(ctx.app.mac(), phone, code);
    }

    void consumeCode(Connection &c, const std::string &phone, const std::string &code) {
        // Wrong and Missing share one 400 answer, so a caller cannot tell a mistyped code from an
        // expired one; Locked answers 429 instead.
        switch (CodeStore(c).consume(phone, digest(phone, code), ctx.now(), codeRules())) {
        case CodeStore::Checked::Ok:
            return;
        case CodeStore::Checked::Locked:
            throw HttpError(429, "验证码错误次数过多，请稍后再试");
        case CodeStore::Checked::Wrong:
        case CodeStore::Checked::Missing:
            break;
        }
        throw HttpError(400, "验证码错误或已过期");
    }

    void sendSms(const httplib::Request &req, httplib::Response &res) {
        Json b = bodyObject(req);
        onlyKeys(b, {"phoneNumber", "purpose"});
        const std::string phone = text(b, "phoneNumber", "请输入有效的手机号");
        if (auto p = optText(b, "purpose"); p && p->size() > 32) throw HttpError(400, "参数无效: purpose");
        if (!matchesPhone(phone)) throw HttpError(400, "请输入有效的手机号");
        auto c = ctx.app.db().acquire();
        // The code exists in clear only here and in the gateway call; issue receives just its
        // digest.
        const std::string code = security::randomDigits(6);
        const std::string client = ctx.clientAddress(req);
        // The caps are checked per number, per client address and per the address's network. Any
        // rejection returns before a message is sent.
        switch (CodeStore(*c).issue(phone, client, networkOf(client), digest(phone, code), ctx.now(), codeRules())) {
        case CodeStore::Issued::Ok:
            break;
        case CodeStore::Issued::TooSoon:
            throw HttpError(429, "验证码发送过于频繁，请稍后再试");
        case CodeStore::Issued::NumberHourly:
            throw HttpError(429, "该手机号获取验证码过于频繁，请1小时后再试");
        case CodeStore::Issued::NumberDaily:
            throw HttpError(429, "该手机号今日获取验证码次数已达上限，请明天再试");
        case CodeStore::Issued::ClientBusy:
            throw HttpError(429, kBusy);
        case CodeStore::Issued::AllBusy:
            throw HttpError(429, "短信服务繁忙，请稍后再试");
        }
        // If the gateway fails, the answer is 503, but issue has already accepted this code.
        if (!ctx.app.gateways().sms->sendCode(phone, code)) throw HttpError(503, "验证码发送失败，请稍后重试");
        replyMessage(res, 200, "验证码发送成功");
    }

    void registerUser(const httplib::Request &req, httplib::Response &res) {
        Json b = bodyObject(req);
        onlyKeys(b, {"username", "password", "phoneNumber", "verificationCode"});
        std::string username = text(b, "username", "请输入用户名");
        const std::string password = text(b, "password", "请输入密码");
        const std::string phone = text(b, "phoneNumber", "请输入有效的手机号");
        const std::string code = text(b, "verificationCode", "请输入6位数字验证码");
        // Sign-up takes names of three to twenty characters; the profile form also allows two.
        checkUsername(username, 3);
        checkNewPassword(password);
        if (!matchesPhone(phone)) throw HttpError(400, "请输入有效的手机号");
        if (!allDigits(code, 6)) throw HttpError(400, "请输入6位数字验证码");
        // The turn comes first: a busy gate must not cost the caller their code.
        const auto turn = hashTurn(kBusy);
        auto c = ctx.app.db().acquire();
        // The code is spent before the account is created, so a taken phone or name still uses up
        // the code.
        consumeCode(*c, phone, code);
        const std::string hash = security::hashPassword(turn, password);
        bool admin = false;
        // A phone equal to any entry of adminPhones signs up as an administrator.
        for (const auto &p : ctx.app.config().adminPhones) admin = admin || p == phone;
        // A duplicate phone or name comes back as an outcome of create, not an exception, and each
        // is answered 409.
        auto r = AccountStore(*c).create(username, phone, hash, admin, ctx.now());
        if (r.outcome == AccountStore::Created::PhoneTaken) throw HttpError(409, "该手机号已注册");
        if (r.outcome == AccountStore::Created::NameTaken) throw HttpError(409, "用户名已存在");
        reply(res, 200, Json{{"message", "用户注册成功"}, {"userId", r.id}});
    }

    void login(const httplib::Request &req, httplib::Response &res) {
        Json b = bodyObject(req);
        onlyKeys(b, {"username", "password"});
        const std::string name = text(b, "username", "请输入用户名");
        const std::string password = text(b, "password", "请输入密码");
        if (name.empty() || password.empty()) throw HttpError(400, "用户名和密码不能为空");
        // Both fields are capped at 50 characters here, independent of the sign-up rules.
        if (utf8Length(name) > 50 || utf8Length(password) > 50) throw HttpError(400, "用户名或密码过长");
        const auto &cfg = ctx.app.config();
        // Taken before the name is looked up: known and unknown names pass the same gate alike.
        const auto turn = hashTurn("登录请求过多，请稍后再试");
        auto c = ctx.app.db().acquire();
        AccountStore accounts(*c);
        auto cred = accounts.forSignIn(name);
        if (!cred) {
            // An unknown name still runs a password verification and gets the same 401 as a wrong
            // password, so it also takes a hash slot and a hash's time.
            security::dummyVerify(turn, password);
            throw HttpError(401, "用户名或密码错误");
        }
        // The try is counted before the slow check, so parallel tries cannot all slip under the limit.
        switch (accounts.reserveSignIn(cred->account.id, ctx.now(), cfg.loginMaxFailures, cfg.loginLockSeconds)) {
        case AccountStore::Attempt::Reserved:
            break;
        case AccountStore::Attempt::Locked:
            throw HttpError(429, "登录失败次数过多，请15分钟后再试");
        case AccountStore::Attempt::Busy:
            throw HttpError(429, "登录尝试过于频繁，请稍后再试");
        }
        bool ok = false;
        // Every reservation must be finished. If verification throws, the attempt is recorded as a
        // failure before the exception goes on.
        try {
            ok = security::verifyPassword(turn, cred->passwordHash, password);
        } catch (...) {
            accounts.finishSignIn(cred->account.id, false);
            throw;
        }
        // The reservation is closed with the result, which feeds the failure count behind Locked.
        accounts.finishSignIn(cred->account.id, ok);
        if (!ok) throw HttpError(401, "用户名或密码错误");
        Json j;
        // Each sign-in starts a new session id in its token.
        j["token"] = ctx.issueToken(cred->account, newSession());
        j["tokenType"] = "Bearer";
        j["expiresIn"] = cfg.tokenLifetime;
        j["userId"] = cred->account.id;
        j["username"] = cred->account.username;
        j["message"] = "登录成功";
        reply(res, 200, j);
    }

    void refresh(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        auto caller = ctx.requireCaller(req, *c);
        Json j;
        // Renewal keeps the caller's session id, so a password change made from this session also
        // spares the renewed token. A token without an id gets a fresh one.
        j["token"] = ctx.issueToken(caller.account,
                                    caller.claims.session.empty() ? newSession() : caller.claims.session);
        j["tokenType"] = "Bearer";
        j["expiresIn"] = ctx.app.config().tokenLifetime;
        j["message"] = "Token刷新成功";
        reply(res, 200, j);
    }

    void me(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        reply(res, 200, userJson(ctx.requireUser(req, *c)));
    }

    void resetPassword(const httplib::Request &req, httplib::Response &res) {
        Json b = bodyObject(req);
        onlyKeys(b, {"phoneNumber", "verificationCode", "newPassword"});
        const std::string phone = text(b, "phoneNumber", "请输入有效的手机号");
        const std::string code = text(b, "verificationCode", "请输入6位数字验证码");
        const std::string password = text(b, "newPassword", "请输入新密码");
        if (!matchesPhone(phone)) throw HttpError(400, "请输入有效的手机号");
        if (!allDigits(code, 6)) throw HttpError(400, "请输入6位数字验证码");
        checkNewPassword(password);
        const auto turn = hashTurn(kBusy);
        auto c = ctx.app.db().acquire();
        consumeCode(*c, phone, code);
        // The code is consumed before it is known whether the phone has an account, so an
        // unregistered number also spends its code before getting 404.
        const bool known =
            AccountStore(*c).resetPassword(phone, security::hashPassword(turn, password), ctx.now()).has_value();
        // The whole session cache is cleared whether or not an account matched, so no cached token
        // is accepted without the account being read again.
        ctx.app.sessions().invalidateAll();
        if (!known) throw HttpError(404, "该手机号未注册");
        replyMessage(res, 200, "密码重置成功");
    }

    void profile(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        auto caller = ctx.requireCaller(req, *c);
        const Account &u = caller.account;
        Json b = bodyObject(req);
        onlyKeys(b, {"username", "email", "oldPassword", "newPassword"});
        auto username = optText(b, "username");
        auto oldPw = optText(b, "oldPassword");
        auto newPw = optText(b, "newPassword");
        // Presence of the key is tracked apart from its value. An empty email clears the address
        // below, while leaving the key out keeps the old one.
        const bool emailGiven = b.contains("email");
        auto email = optText(b, "email");
        if (!username && !emailGiven && !oldPw && !newPw) throw HttpError(400, "没有需要修改的内容");
        AccountStore accounts(*c);
        std::string message = "资料修改成功";
        if (oldPw || newPw) {
            // The two passwords must be sent together; one without the other is refused.
            if (!oldPw || !newPw) throw HttpError(400, "请输入原密码和新密码");
            checkNewPassword(*newPw);
            const auto turn = hashTurn(kBusy);
            auto hash = accounts.passwordHash(u.id);
            // A missing stored hash and a wrong old password give the same 400.
            if (!hash || !security::verifyPassword(turn, *hash, *oldPw)) throw HttpError(400, "原密码错误");
            // Every other session of the account ends; the one that made the change goes on.
            std::string session = caller.claims.session;
            if (session.empty()) session = newSession(); // a token from before sessions had ids: none is kept
            accounts.changePassword(u.id, security::hashPassword(turn, *newPw), session, caller.claims.tokenVersion, ctx.now());
            // The cache is cleared so that every cached session is checked against the changed
            // account on its next request.
            ctx.app.sessions().invalidateAll();
            message = "密码修改成功";
        }
        if (username || emailGiven) {
            // Missing fields fall back to the stored values, so the name is validated even when
            // only the email changes.
            const std::string newName = username.value_or(u.username);
            checkUsername(newName, 2);
            std::optional<std::string> newEmail = emailGiven ? email : u.email;
            if (newEmail && newEmail->empty()) newEmail.reset();
            if (newEmail && !validEmail(*newEmail)) throw HttpError(400, "邮箱格式不正确");
            const auto renamed = accounts.updateProfile(u.id, newName, newEmail, ctx.now());
            // The cache is cleared before the NameTaken check, so it is cleared even when the
            // answer is 409.
            ctx.app.sessions().invalidateAll();
            if (renamed == AccountStore::Renamed::NameTaken) throw HttpError(409, "用户名已存在");
        }
        // The answer is read back from the store. If the account is gone by then, the caller is
        // told to sign in again.
        auto updated = accounts.byId(u.id);
        if (!updated) throw HttpError(401, "Token已失效，请重新登录");
        Json j = userJson(*updated);
        j["message"] = message;
        reply(res, 200, j);
    }

    void deleteAccount(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        AccountStore(*c).remove(u.id);
        // Both the session cache and the user's list cache are cleared, so neither a cached token
        // nor a cached event list outlives the account.
        ctx.app.sessions().invalidateAll();
        ctx.app.listCache().invalidate(u.id);
        replyMessage(res, 200, "账号已注销");
    }

    void findByUsername(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        const std::string name = req.get_param_value("username");
        if (name.empty()) throw HttpError(400, "缺少参数: username");
        // Other people's accounts are visible to administrators only.
        if (name == u.username) return reply(res, 200, userJson(u));
        if (u.admin)
            if (auto other = AccountStore(*c).byUsername(name)) return reply(res, 200, userJson(*other));
        // A non-administrator asking for another name gets the same 404 as for a name that does
        // not exist.
        throw HttpError(404, "用户不存在");
    }

    void getAll(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        if (!u.admin) throw HttpError(403, "没有权限执行此操作");
        Json arr = Json::array();
        // At most 1000 accounts are listed.
        for (const auto &a : AccountStore(*c).all(1000)) arr.push_back(userJson(a));
        reply(res, 200, arr);
    }
};

} // namespace

// One AuthRoutes instance is shared and kept alive by every bound handler. Each handler goes
// through wrap, so a thrown HttpError becomes a JSON answer.
void installAuthRoutes(httplib::Server &srv, RouteContext &ctx) {
    auto a = std::make_shared<AuthRoutes>(ctx);
    using R = AuthRoutes;
    srv.Post("/api/auth/send-sms", RouteContext::bind(a, &R::sendSms));
    srv.Post("/api/auth/register-with-sms", RouteContext::bind(a, &R::registerUser));
    srv.Post("/api/auth/login", RouteContext::bind(a, &R::login));
    srv.Post("/api/auth/refresh", RouteContext::bind(a, &R::refresh));
    srv.Get("/api/auth/me", RouteContext::bind(a, &R::me));
    srv.Post("/api/auth/reset-password", RouteContext::bind(a, &R::resetPassword));
    srv.Put("/api/auth/profile", RouteContext::bind(a, &R::profile));
    srv.Delete("/api/auth/account", RouteContext::bind(a, &R::deleteAccount));
    srv.Get("/api/user/findByUsername", RouteContext::bind(a, &R::findByUsername));
    srv.Get("/api/user/getAll", RouteContext::bind(a, &R::getAll));
}

} // namespace mirelune
