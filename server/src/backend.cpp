// Backend API: accounts, events, calendar, records, usage and feedback.
#include "http_util.h"
#include "security.h"
#include "server.h"
#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>

namespace mirelune {

using namespace http;

namespace {

// Returns the token signing key. A configured key is used as given, but it must be at least 32
// characters or construction throws. Otherwise the first line of dataDir/jwt.key is used when it
// is at least 32 characters long. Failing both, a fresh key is generated and written to that file.
// The same key is passed to token signing and verification and to codeDigest for SMS codes.
std::string loadOrCreateKey(const Config &cfg) {
    if (!cfg.jwtKey.empty()) {
        if (cfg.jwtKey.size() < 32) throw std::runtime_error("the JWT signing key must have at least 32 characters");
        return cfg.jwtKey;
    }
    const std::string path = cfg.dataDir + "/jwt.key";
    std::ifstream in(path);
    std::string key;
    // A missing file or a first line shorter than 32 characters is not an error: execution falls
    // through and the file is replaced with a new key.
    if (in && std::getline(in, key) && key.size() >= 32) return key;
    // The key is written with a trailing newline so that getline reads back exactly the key on the
    // next start.
    key = security::randomHex(32);
    // Mode 0600 applies only when the file is created; O_TRUNC overwrites a too-short key in
    // place.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    std::string line = key + "\n";
    // A partial write counts as a failure; the descriptor is closed in either case before the
    // throw.
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
    return key;
}

// The user row in the shape the handlers need. tokenVersion is compared with the version carried
// in each token, so raising the column refuses every token issued before the change.
struct AuthUser {
    int64_t id = 0;
    std::string username, phone;
    std::optional<std::string> email, avatar;
    bool admin = false;
    int64_t tokenVersion = 0;
    int64_t createdAt = 0, updatedAt = 0;
};

// The column order must match the indices readUser reads (0 is id, 8 is updated_at); every query
// built from this string is read by readUser.
const char *kUserCols = "id, username, phone, email, avatar, is_admin, token_version, created_at, updated_at";

AuthUser readUser(const Stmt &s) {
    AuthUser u;
    u.id = s.i64(0);
    u.username = s.text(1);
    u.phone = s.text(2);
    // email and avatar are nullable columns, so they are read as optionals.
    u.email = s.optText(3);
    u.avatar = s.optText(4);
    u.admin = s.i32(5) != 0;
    u.tokenVersion = s.i64(6);
    u.createdAt = s.i64(7);
    u.updatedAt = s.i64(8);
    return u;
}

// Returns nullopt when no row has this id; requireUser turns that into a 401.
std::optional<AuthUser> userById(Connection &c, int64_t id) {
    auto s = c.prepare(std::string("SELECT ") + kUserCols + " FROM users WHERE id=?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

// A missing email is sent as an empty string but a missing avatar as JSON null. Timestamps are
// formatted by cal::isoLocal. is_admin and token_version are not included in the answer.
Json userJson(const AuthUser &u) {
    Json j;
    j["id"] = u.id;
    j["username"] = u.username;
    j["email"] = u.email.value_or("");
    j["phone"] = u.phone;
    j["avatar"] = u.avatar ? Json(*u.avatar) : Json(nullptr);
    j["createdAt"] = cal::isoLocal(u.createdAt);
    j["updatedAt"] = cal::isoLocal(u.updatedAt);
    return j;
}

// Only ASCII letters and digits count. "abc12345" passes, "abcdefgh" fails for lack of a digit,
// and a password made only of Chinese characters fails both tests.
bool hasLetterAndDigit(const std::string &p) {
    bool letter = false, digit = false;
    for (char ch : p) {
        letter = letter || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        digit = digit || (ch >= '0' && ch <= '9');
    }
    return letter && digit;
}

// Length is counted in UTF-8 characters, not bytes, so eight Chinese characters meet the length
// rule but still fail the letter-and-digit rule.
void checkNewPassword(const std::string &p) {
    const size_t n = utf8Length(p);
    if (n < 8 || n > 20) throw HttpError(400, "密码长度应为8-20位");
    if (!hasLetterAndDigit(p)) throw HttpError(400, "密码必须包含字母和数字");
}

bool validEmail(const std::string &e) {
    auto at = e.find('@');
    return e.size() <= 100 && at != std::string::npos && at > 0 && e.find('@', at + 1) == std::string::npos &&
           e.find('.', at) != std::string::npos && e.back() != '.' && e.find(' ') == std::string::npos;
}

} // namespace

// Holds every backend handler. Each handler captures this object's address, so the object must
// outlive the server; App keeps it in routes_. Each handler acquires its own connection from
// app.db(), and handlers that act for a user call requireUser on that connection first.
struct BackendRoutes {
    App &app;
    httplib::Server &srv;

    // All times come from the App's clock. today() is the local day number (jd) that the calendar
    // arithmetic and the list cache keys use.
    int64_t now() const { return app.clock().now(); }
    int today() const { return cal::toLocal(now()).jd; }

    // Wraps a handler: HttpError and storage failures become JSON answers, never a crash.
    template <class F> httplib::Server::Handler wrap(F f) {
        // The returned handler holds a copy of f; since f captures this, the copy still reaches
        // the same BackendRoutes.
        return [f](const httplib::Request &req, httplib::Response &res) {
            try {
                f(req, res);
            } catch (const HttpError &e) {
                replyMessage(res, e.status, e.what());
            } catch (const DbError &e) {
                std::cerr << "database error on " << req.method << " " << req.path << ": " << e.what() << std::endl;
                replyMessage(res, 503, "服务暂时不可用，请稍后重试");
            } catch (const std::exception &e) {
                std::cerr << "error on " << req.method << " " << req.path << ": " << e.what() << std::endl;
                replyMessage(res, 500, "服务器内部错误");
            }
        };
    }

    // Resolves the caller from an "Authorization: Bearer <token>" header. A missing header, a
    // wrong scheme, an expired token and a bad token each get their own 401 message. A token whose
    // user no longer exists, or whose tokenVersion differs from the row (for example after a
    // password reset), is also refused. Every authenticated request therefore costs one user
    // lookup on the given connection.
    AuthUser requireUser(const httplib::Request &req, Connection &c) {
        const std::string h = req.get_header_value("Authorization");
        if (h.empty()) throw HttpError(401, "未登录，请先登录");
        if (h.rfind("Bearer ", 0) != 0) throw HttpError(401, "Token无效，请重新登录");
        // substr(7) drops the seven-character "Bearer " prefix checked on the line above.
        auto r = security::verifyJwt(app.jwtKey(), h.substr(7), now());
        if (r.error == security::JwtError::Expired) throw HttpError(401, "Token已过期，请重新登录");
        if (r.error != security::JwtError::None) throw HttpError(401, "Token无效，请重新登录");
        auto u = userById(c, r.claims.userId);
        if (!u || u->tokenVersion != r.claims.tokenVersion) throw HttpError(401, "Token已失效，请重新登录");
        return *u;
    }

    // The token carries the user's current tokenVersion. requireUser accepts it only while that
    // version still matches the row, and exp is set to iat plus tokenLifetime.
    std::string issueToken(const AuthUser &u) {
        security::Claims cl;
        cl.userId = u.id;
        cl.iat = now();
        cl.exp = cl.iat + app.config().tokenLifetime;
        cl.tokenVersion = u.tokenVersion;
        return security::signJwt(app.jwtKey(), cl, std::to_string(u.id));
    }

    // Checks a code and spends it; wrong tries count and the code dies after a few.
    void consumeCode(Connection &c, const std::string &phone, const std::string &code) {
        // The check and its bookkeeping run inside one transaction. Each path that changes the row
        // commits before throwing, so a failed attempt is recorded even though the request fails.
        Tx tx(c);
        auto s = c.prepare("SELECT code_hash, expires_at, attempts FROM sms_codes WHERE phone=?");
        s.bind(phone);
        // No row means no code was sent or it was already spent. Every failure uses the same
        // message, so the answer does not reveal which case applied.
        if (!s.step()) throw HttpError(400, "验证码错误或已过期");
        const std::string hash = s.text(0);
        const int64_t expires = s.i64(1);
        const int attempts = s.i32(2);
        s.exec();
        // Expired or exhausted codes are deleted without being compared. With smsMaxAttempts = 5,
        // a row that already records 5 misses is removed here.
        if (expires <= now() || attempts >= app.config().smsMaxAttempts) {
            c.prepare("DELETE FROM sms_codes WHERE phone=?").bind(phone).exec();
            tx.commit();
            throw HttpError(400, "验证码错误或已过期");
        }
        // Only digests are stored. The submitted code is digested with the signing key and the
        // phone, then compared in constant time.
        if (!security::constantTimeEquals(hash, security::codeDigest(app.jwtKey(), phone, code))) {
            // The miss that reaches the limit deletes the row instead of counting it. With a limit
            // of 5 and attempts = 4, a fifth wrong code removes the row, and the next try finds no
            // row at all.
            if (attempts + 1 >= app.config().smsMaxAttempts)
                c.prepare("DELETE FROM sms_codes WHERE phone=?").bind(phone).exec();
            else
                c.prepare("UPDATE sms_codes SET attempts=attempts+1 WHERE phone=?").bind(phone).exec();
            tx.commit();
            throw HttpError(400, "验证码错误或已过期");
        }
        // A correct code is spent at once, so it cannot serve a second registration or reset.
        c.prepare("DELETE FROM sms_codes WHERE phone=?").bind(phone).exec();
        tx.commit();
    }

    // Routes ending in ([0-9]{1,15}) capture the event id that pathId reads. The 15-digit cap
    // keeps std::stoll within int64 range.
    void install() {
        srv.Post("/api/auth/send-sms", wrap([this](auto &req, auto &res) { sendSms(req, res); }));
        srv.Post("/api/auth/register-with-sms", wrap([this](auto &req, auto &res) { registerUser(req, res); }));
        srv.Post("/api/auth/login", wrap([this](auto &req, auto &res) { login(req, res); }));
        srv.Post("/api/auth/refresh", wrap([this](auto &req, auto &res) { refresh(req, res); }));
        srv.Get("/api/auth/me", wrap([this](auto &req, auto &res) { me(req, res); }));
        srv.Post("/api/auth/reset-password", wrap([this](auto &req, auto &res) { resetPassword(req, res); }));
        srv.Put("/api/auth/profile", wrap([this](auto &req, auto &res) { profile(req, res); }));
        srv.Delete("/api/auth/account", wrap([this](auto &req, auto &res) { deleteAccount(req, res); }));
        srv.Get("/api/user/findByUsername", wrap([this](auto &req, auto &res) { findByUsername(req, res); }));
        srv.Get("/api/user/getAll", wrap([this](auto &req, auto &res) { getAll(req, res); }));

        srv.Get("/api/event/getActive/page", wrap([this](auto &req, auto &res) { listPage(req, res); }));
        srv.Get(R"(/api/event/get/([0-9]{1,15}))", wrap([this](auto &req, auto &res) { getEvent(req, res); }));
        srv.Post("/api/event/create", wrap([this](auto &req, auto &res) { createEvent(req, res); }));
        srv.Put(R"(/api/event/update/([0-9]{1,15}))", wrap([this](auto &req, auto &res) { updateEventRoute(req, res); }));
        srv.Delete(R"(/api/event/delete/([0-9]{1,15}))", wrap([this](auto &req, auto &res) { deleteEvent(req, res); }));
        srv.Get("/api/event/calendar/days", wrap([this](auto &req, auto &res) { calendarDays(req, res); }));
        srv.Get("/api/event/calendar/events", wrap([this](auto &req, auto &res) { calendarEvents(req, res); }));
        srv.Get(R"(/api/event/([0-9]{1,15})/reminder-records)", wrap([this](auto &req, auto &res) { records(req, res); }));
        // Both usage routes share one handler; the third argument selects the usage_records type.
        srv.Get("/api/usage/sms", wrap([this](auto &req, auto &res) { usage(req, res, "SMS"); }));
        srv.Get("/api/usage/voice", wrap([this](auto &req, auto &res) { usage(req, res, "VOICE"); }));
        srv.Post("/api/feedback", wrap([this](auto &req, auto &res) { feedback(req, res); }));
    }

    // ---- accounts ----

    void sendSms(const httplib::Request &req, httplib::Response &res) {
        Json b = bodyObject(req);
        onlyKeys(b, {"phoneNumber", "purpose"});
        const std::string phone = text(b, "phoneNumber", "请输入有效的手机号");
        // purpose is only length-checked and is not used further.
        if (auto p = optText(b, "purpose"); p && p->size() > 32) throw HttpError(400, "参数无效: purpose");
        if (!matchesPhone(phone)) throw HttpError(400, "请输入有效的手机号");
        auto c = app.db().acquire();
        // The plain code exists only in memory: its digest is stored, and the code itself goes to
        // the SMS gateway after the commit.
        const std::string code = security::randomDigits(6);
        {
            Tx tx(*c);
            auto s = c->prepare("SELECT sent_at FROM sms_codes WHERE phone=?");
            s.bind(phone);
            // Resend throttle. An existing row whose sent_at is less than smsResendGap ago is
            // answered with 429; with a gap of 60, a code sent 45 earlier blocks a new one. The
            // throw leaves the transaction uncommitted.
            if (s.step() && now() - s.i64(0) < app.config().smsResendGap)
                throw HttpError(429, "验证码发送过于频繁，请稍后再试");
            s.exec();
            // The upsert keeps one row per phone. A new code replaces the old digest, restarts
            // expiry at now plus smsCodeTtl, and resets the miss counter to 0.
            c->prepare("INSERT INTO sms_codes(phone, code_hash, sent_at, expires_at, attempts) VALUES(?,?,?,?,0) "
                       "ON CONFLICT(phone) DO UPDATE SET code_hash=excluded.code_hash, sent_at=excluded.sent_at, "
                       "expires_at=excluded.expires_at, attempts=0")
                .bind(phone).bind(security::codeDigest(app.jwtKey(), phone, code)).bind(now())
                .bind(now() + app.config().smsCodeTtl)
                .exec();
            tx.commit();
        }
        // The gateway is called after the transaction ends. If it throws, the new code row remains
        // stored and wrap turns the exception into an error answer.
        app.gw_.sms->sendCode(phone, code);
        replyMessage(res, 200, "验证码发送成功");
    }

    // Cheap validation runs first, then the SMS code is spent, and only then is uniqueness
    // checked. A phone or username that is already taken therefore still uses up the code.
    void registerUser(const httplib::Request &req, httplib::Response &res) {
        Json b = bodyObject(req);
        onlyKeys(b, {"username", "password", "phoneNumber", "verificationCode"});
        std::string username = text(b, "username", "请输入用户名");
        const std::string password = text(b, "password", "请输入密码");
        const std::string phone = text(b, "phoneNumber", "请输入有效的手机号");
        const std::string code = text(b, "verificationCode", "请输入6位数字验证码");
        const size_t ulen = utf8Length(username);
        if (ulen < 3 || ulen > 20) throw HttpError(400, "用户名长度应为3-20位");
        // Usernames may not contain an apostrophe or '<'; all other characters pass.
        if (username.find('\'') != std::string::npos || username.find('<') != std::string::npos)
            throw HttpError(400, "输入包含非法字符");
        checkNewPassword(password);
        if (!matchesPhone(phone)) throw HttpError(400, "请输入有效的手机号");
        if (!allDigits(code, 6)) throw HttpError(400, "请输入6位数字验证码");
        auto c = app.db().acquire();
        consumeCode(*c, phone, code);
        // The password is hashed before the transaction opens, so the hashing cost is not paid
        // while writing.
        const std::string hash = security::hashPassword(password);
        Tx tx(*c);
        {
            auto s = c->prepare("SELECT 1 FROM users WHERE phone=?");
            s.bind(phone);
            if (s.step()) throw HttpError(409, "该手机号已注册");
        }
        {
            // The username is bound to both columns, so it may not equal any account's username or
            // phone number. This matters because login looks names up in either column.
            auto s = c->prepare("SELECT 1 FROM users WHERE username=? OR phone=?");
            s.bind(username).bind(username);
            if (s.step()) throw HttpError(409, "用户名已存在");
        }
        bool admin = false;
        // A phone listed in adminPhones makes the new account an administrator. The App
        // constructor also promotes such phones that already exist.
        for (const auto &p : app.config().adminPhones) admin = admin || p == phone;
        c->prepare("INSERT INTO users(username, phone, password_hash, is_admin, created_at, updated_at) "
                   "VALUES(?,?,?,?,?,?)")
            .bind(username).bind(phone).bind(hash).bind(admin).bind(now()).bind(now())
            .exec();
        // lastInsertId is read on the same connection before the commit, giving the new user's id.
        const int64_t id = c->lastInsertId();
        tx.commit();
        reply(res, 200, Json{{"message", "用户注册成功"}, {"userId", id}});
    }

    // Failed logins are throttled per submitted name in App's in-memory loginFailures_, under
    // loginMu_. Once a name's count reaches loginMaxFailures, it gets 429 until loginLockSeconds
    // have passed since that name's first failure; after that the entry is dropped. With a limit
    // of 5 and a lock of 900, five misses starting at t = 0 block the name until t = 900.
    void login(const httplib::Request &req, httplib::Response &res) {
        Json b = bodyObject(req);
        onlyKeys(b, {"username", "password"});
        const std::string name = text(b, "username", "请输入用户名");
        const std::string password = text(b, "password", "请输入密码");
        // A field that is present but empty gets this message rather than the generic one.
        if (name.empty() || password.empty()) throw HttpError(400, "用户名和密码不能为空");
        // Lengths are capped before any password hashing work is done.
        if (utf8Length(name) > 50 || utf8Length(password) > 50) throw HttpError(400, "用户名或密码过长");
        {
            std::lock_guard lk(app.loginMu_);
            auto it = app.loginFailures_.find(name);
            if (it != app.loginFailures_.end()) {
                if (now() - it->second.since >= app.config().loginLockSeconds) app.loginFailures_.erase(it);
                else if (it->second.count >= app.config().loginMaxFailures)
                    throw HttpError(429, "登录失败次数过多，请15分钟后再试");
            }
        }
        auto c = app.db().acquire();
        std::optional<AuthUser> user;
        std::string hash;
        // An exact username wins over a phone number that happens to look the same.
        for (const char *sql : {"SELECT id, password_hash FROM users WHERE username=?",
                                "SELECT id, password_hash FROM users WHERE phone=?"}) {
            auto s = c->prepare(sql);
            s.bind(name);
            if (s.step()) {
                // The full user row is re-read by id for the token and the answer; the hash comes
                // from the lookup query.
                user = userById(*c, s.i64(0));
                hash = s.text(1);
                break;
            }
        }
        // An unknown name still runs dummyVerify, so the time to answer does not reveal whether
        // the account exists.
        const bool ok = user ? security::verifyPassword(hash, password) : (security::dummyVerify(password), false);
        if (!ok) {
            std::lock_guard lk(app.loginMu_);
            // Only the first failure sets the window start; later failures just count. The lock
            // therefore ends loginLockSeconds after the first miss, not the last.
            auto &f = app.loginFailures_[name];
            if (f.count == 0) f.since = now();
            ++f.count;
            throw HttpError(401, "用户名或密码错误");
        }
        {
            std::lock_guard lk(app.loginMu_);
            // A successful login clears the name's failure entry entirely.
            app.loginFailures_.erase(name);
        }
        Json j;
        j["token"] = issueToken(*user);
        j["tokenType"] = "Bearer";
        j["expiresIn"] = app.config().tokenLifetime;
        j["userId"] = user->id;
        j["username"] = user->username;
        j["message"] = "登录成功";
        reply(res, 200, j);
    }

    // Exchanges a valid current token for one with a new iat and exp. token_version is not
    // changed, so the old token is still accepted until its own expiry.
    void refresh(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        Json j;
        j["token"] = issueToken(u);
        j["tokenType"] = "Bearer";
        j["expiresIn"] = app.config().tokenLifetime;
        j["message"] = "Token刷新成功";
        reply(res, 200, j);
    }

    void me(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        reply(res, 200, userJson(requireUser(req, *c)));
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
        auto c = app.db().acquire();
        // The code is spent before the phone is looked up, so a reset for an unregistered phone
        // consumes the code and then answers 404.
        consumeCode(*c, phone, code);
        const std::string hash = security::hashPassword(password);
        // Every session signed with the old password ends here.
        c->prepare("UPDATE users SET password_hash=?, token_version=token_version+1, updated_at=? WHERE phone=?")
            .bind(hash).bind(now()).bind(phone)
            .exec();
        // changes() counts the rows the UPDATE touched; zero means no account has this phone.
        if (c->changes() == 0) throw HttpError(404, "该手机号未注册");
        replyMessage(res, 200, "密码重置成功");
    }

    // One request may change the password and the name or email together. The password update is
    // written first, outside the transaction, before the name and email checks run.
    void profile(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        Json b = bodyObject(req);
        onlyKeys(b, {"username", "email", "oldPassword", "newPassword"});
        auto username = optText(b, "username");
        auto oldPw = optText(b, "oldPassword");
        auto newPw = optText(b, "newPassword");
        // emailGiven tells apart an email key that is absent, which keeps the stored email, from
        // one that is present. An empty string clears the email (see below).
        const bool emailGiven = b.contains("email");
        auto email = optText(b, "email");
        if (!username && !emailGiven && !oldPw && !newPw) throw HttpError(400, "没有需要修改的内容");
        std::string message = "资料修改成功";
        if (oldPw || newPw) {
            if (!oldPw || !newPw) throw HttpError(400, "请输入原密码和新密码");
            checkNewPassword(*newPw);
            std::string hash;
            {
                auto s = c->prepare("SELECT password_hash FROM users WHERE id=?");
                s.bind(u.id);
                if (s.step()) hash = s.text(0);
            }
            if (!security::verifyPassword(hash, *oldPw)) throw HttpError(400, "原密码错误");
            c->prepare("UPDATE users SET password_hash=?, updated_at=? WHERE id=?")
                .bind(security::hashPassword(*newPw)).bind(now()).bind(u.id)
                .exec();
            message = "密码修改成功";
        }
        if (username || emailGiven) {
            // When only email is sent, the current username is checked again and written back
            // unchanged.
            const std::string newName = username.value_or(u.username);
            const size_t n = utf8Length(newName);
            if (n < 3 || n > 20) throw HttpError(400, "用户名长度应为3-20位");
            if (newName.find('\'') != std::string::npos || newName.find('<') != std::string::npos)
                throw HttpError(400, "输入包含非法字符");
            std::optional<std::string> newEmail = emailGiven ? email : u.email;
            if (newEmail && newEmail->empty()) newEmail.reset();
            if (newEmail && !validEmail(*newEmail)) throw HttpError(400, "邮箱格式不正确");
            Tx tx(*c);
            {
                // The same rule as registration: the new name may not match another account's
                // username or phone. id<>? lets the user keep their own name.
                auto s = c->prepare("SELECT 1 FROM users WHERE (username=? OR phone=?) AND id<>?");
                s.bind(newName).bind(newName).bind(u.id);
                if (s.step()) throw HttpError(409, "用户名已存在");
            }
            c->prepare("UPDATE users SET username=?, email=?, updated_at=? WHERE id=?")
                .bind(newName).bind(newEmail).bind(now()).bind(u.id)
                .exec();
            tx.commit();
        }
        // The answer re-reads the row so it shows the values as stored.
        Json j = userJson(*userById(*c, u.id));
        j["message"] = message;
        reply(res, 200, j);
    }

    void deleteAccount(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        // Foreign keys carry the deletion to events, reminders, records, usage and feedback.
        c->prepare("DELETE FROM users WHERE id=?").bind(u.id).exec();
        // The user's cached list pages are dropped along with the account.
        app.listCache().invalidate(u.id);
        // SMS code rows for the phone are removed after the user row, so a later registration with
        // that phone starts without a pending code.
        c->prepare("DELETE FROM sms_codes WHERE phone=?").bind(u.phone).exec();
        replyMessage(res, 200, "账号已注销");
    }

    // Non-administrators get 404 for any other name, whether or not it exists. Administrators look
    // up by exact username.
    void findByUsername(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        const std::string name = req.get_param_value("username");
        if (name.empty()) throw HttpError(400, "缺少参数: username");
        // Other people's accounts are visible to administrators only.
        if (name == u.username) return reply(res, 200, userJson(u));
        if (u.admin) {
            auto s = c->prepare(std::string("SELECT ") + kUserCols + " FROM users WHERE username=?");
            s.bind(name);
            if (s.step()) return reply(res, 200, userJson(readUser(s)));
        }
        throw HttpError(404, "用户不存在");
    }

    void getAll(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        if (!u.admin) throw HttpError(403, "没有权限执行此操作");
        Json arr = Json::array();
        // Returns at most 1000 users ordered by id; there is no paging beyond that.
        auto s = c->prepare(std::string("SELECT ") + kUserCols + " FROM users ORDER BY id LIMIT 1000");
        while (s.step()) arr.push_back(userJson(readUser(s)));
        reply(res, 200, arr);
    }

    // ---- events ----

    int64_t pathId(const httplib::Request &req) { return std::stoll(req.matches[1].str()); }

    // Refreshes the user's sort keys for today, then finds the ordered id list for this filter in
    // the list cache. On a miss it queries ids ordered by sort_key and id, and stores the list. It
    // then slices one page and renders each event from a per-event cache entry keyed by id,
    // version and day.
    void listPage(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        const int64_t page = intParam(req, "page", 0, 0, 1000000);
        const int64_t size = intParam(req, "size", 10, 1, 100);
        // userId is range-checked only; the list always belongs to the caller.
        intParam(req, "userId", 0, 0, INT64_C(999999999999)); // only checked: the owner is the caller
        const bool daily = boolParam(req, "showDailyData", true);
        std::optional<int64_t> category;
        if (req.has_param("category") && !req.get_param_value("category").empty())
            category = intParam(req, "category", std::nullopt, 0, 1000);
        std::string search = req.get_param_value("search");
        if (utf8Length(search) > 100) throw HttpError(400, "搜索内容过长");
        const int todayJd = today();
        // When refreshSortKeys reports a change for today, the user's cached lists are invalidated
        // before the version is read below.
        if (refreshSortKeys(*c, u.id, todayJd)) app.listCache().invalidate(u.id);

        std::string where = " FROM events WHERE user_id=?";
        if (!daily) where += " AND is_daily=0";
        if (category) where += " AND category=?";
        std::string pattern;
        if (!search.empty()) {
            where += " AND title LIKE ? ESCAPE '\\'";
            // The search text is matched literally. "50%_off" becomes the pattern %50\%\_off%, and
            // ESCAPE '\' turns the user's wildcard characters back into plain characters.
            pattern = "%";
            for (char ch : search) {
                if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
                pattern += ch;
            }
            pattern += "%";
        }
        // The key combines user, day, daily flag, category and search text, for example
        // "7|<day>|d||tea". Including the day means a list cached on one day is never reused on
        // the next.
        const std::string key = std::to_string(u.id) + "|" + std::to_string(todayJd) + "|" + (daily ? "d" : "-") + "|" +
                                (category ? std::to_string(*category) : "") + "|" + search;
        // The version is read once and used for the list lookup, the list store and the per-event
        // entries, so all cache use in this request refers to one version.
        const uint64_t version = app.listCache().version(u.id);
        ListCache::Ids all = app.listCache().find(key, version);
        if (!all) {
            auto ordered = std::make_shared<std::vector<int64_t>>();
            auto s = c->prepare("SELECT id" + where + " ORDER BY sort_key, id");
            s.bind(u.id);
            // Binds must follow the order the clauses were appended: user, then category, then
            // pattern.
            if (category) s.bind(*category);
            if (!search.empty()) s.bind(pattern);
            while (s.step()) ordered->push_back(s.i64(0));
            all = ordered;
            app.listCache().store(key, version, all);
        }
        const int64_t total = int64_t(all->size());
        std::vector<int64_t> ids;
        // Slices one page: page 2 with size 10 takes indexes 20 to 29. A page past the end yields
        // empty content with the true total.
        for (int64_t i = page * size; i < total && i < (page + 1) * size; ++i) ids.push_back((*all)[size_t(i)]);
        // The page is assembled from cached entries; each is rendered once per change and day.
        const uint64_t stamp = version;
        std::string content = "[";
        for (int64_t id : ids) {
            auto json = app.listCache().findEvent(id, stamp, todayJd);
            if (!json) {
                auto e = loadEvent(*c, id, u.id);
                // An id whose event has disappeared since the list was cached is skipped, so a
                // page may hold fewer than size items.
                if (!e) continue;
                json = std::make_shared<const std::string>(
                    renderEvent(*c, *e, todayJd).dump(-1, ' ', false, Json::error_handler_t::replace));
                app.listCache().storeEvent(id, stamp, todayJd, json);
            }
            if (content.size() > 1) content += ",";
            content += *json;
        }
        content += "]";
        // Ceiling division: 25 items at size 10 give 3 pages. hasNext is page + 1 < pages, so page
        // 2 reports no next page.
        const int64_t pages = (total + size - 1) / size;
        // The body is assembled by hand so the cached event JSON strings can be spliced in without
        // being parsed again.
        std::string out = "{\"content\":" + content + ",\"page\":" + std::to_string(page) +
                          ",\"size\":" + std::to_string(size) + ",\"totalElements\":" + std::to_string(total) +
                          ",\"totalPages\":" + std::to_string(pages) + ",\"hasNext\":" +
                          (page + 1 < pages ? "true" : "false") + ",\"hasPrevious\":" + (page > 0 ? "true" : "false") + "}";
        res.status = 200;
        res.set_content(out, "application/json; charset=utf-8");
    }

    void getEvent(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        auto e = loadEvent(*c, pathId(req), u.id);
        if (!e) throw HttpError(404, "事件不存在");
        reply(res, 200, renderEvent(*c, *e, today()));
    }

    void createEvent(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        EventInput in = parseEventInput(bodyObject(req));
        {
            auto s = c->prepare("SELECT COUNT(*) FROM events WHERE user_id=?");
            s.bind(u.id);
            // At most 20000 events per user; the count is taken before the insert transaction
            // opens.
            if (s.step() && s.i64(0) >= 20000) throw HttpError(400, "事件数量已达上限");
        }
        Tx tx(*c);
        const int64_t id = insertEvent(*c, u.id, in, now());
        tx.commit();
        app.listCache().invalidate(u.id);
        // The answer reloads the inserted row so it is rendered as stored.
        reply(res, 200, renderEvent(*c, *loadEvent(*c, id, u.id), today()));
    }

    void updateEventRoute(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        EventInput in = parseEventInput(bodyObject(req));
        Tx tx(*c);
        // The event is loaded by id and owner inside the transaction; another user's id gives 404.
        auto old = loadEvent(*c, pathId(req), u.id);
        if (!old) throw HttpError(404, "事件不存在");
        updateEvent(*c, *old, in, now());
        tx.commit();
        app.listCache().invalidate(u.id);
        reply(res, 200, renderEvent(*c, *loadEvent(*c, old->id, u.id), today()));
    }

    void deleteEvent(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        // Filtering by user_id makes another user's event look missing, giving the same 404.
        c->prepare("DELETE FROM events WHERE id=? AND user_id=?").bind(pathId(req)).bind(u.id).exec();
        if (c->changes() == 0) throw HttpError(404, "事件不存在");
        app.listCache().invalidate(u.id);
        replyMessage(res, 200, "删除成功");
    }

    // Every event of the user that may show in a month view.
    std::vector<EventRow> calendarCandidates(Connection &c, int64_t userId, bool daily) {
        std::vector<EventRow> rows;
        // Binding daily as true makes (is_daily=0 OR ?) match every event; false keeps only events
        // that are not daily.
        auto s = c.prepare(std::string("SELECT ") + kEventColumns +
                           " FROM events WHERE user_id=? AND (is_daily=0 OR ?) ORDER BY id");
        s.bind(userId).bind(daily);
        while (s.step()) rows.push_back(readEventRow(s));
        return rows;
    }

    void calendarDays(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        const int year = int(intParam(req, "year", std::nullopt, 1900, 2100));
        const int month = int(intParam(req, "month", std::nullopt, 1, 12));
        const bool daily = boolParam(req, "showDailyData", true);
        const int first = cal::jdFromCivil(year, month, 1);
        const int last = first + cal::daysInMonth(year, month) - 1;
        // 32 slots let the day of month index directly, using slots 1 to 31.
        std::vector<bool> marked(32, false);
        for (const auto &e : calendarCandidates(*c, u.id, daily)) {
            const auto rule = e.rule();
            auto o = cal::nextOccurrence(rule, first);
            // Walks every occurrence inside the month. Each step searches from the day after the
            // last hit, and the loop stops past the last day or when no occurrence remains. An
            // occurrence on the 5th sets marked[5].
            while (o && *o <= last) {
                marked[*o - first + 1] = true;
                o = cal::nextOccurrence(rule, *o + 1);
            }
        }
        Json days = Json::array();
        for (int d = 1; d <= 31; ++d)
            if (marked[d]) days.push_back(d);
        reply(res, 200, Json{{"year", year}, {"month", month}, {"days", days}});
    }

    void calendarEvents(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        const int year = int(intParam(req, "year", std::nullopt, 1900, 2100));
        const int month = int(intParam(req, "month", std::nullopt, 1, 12));
        const int day = int(intParam(req, "day", std::nullopt, 1, 31));
        const bool daily = boolParam(req, "showDailyData", true);
        // Days the month does not have are rejected, for example February 30.
        if (day > cal::daysInMonth(year, month)) throw HttpError(400, "参数无效: day");
        const int jd = cal::jdFromCivil(year, month, day);
        Json arr = Json::array();
        const int todayJd = today();
        for (const auto &e : calendarCandidates(*c, u.id, daily)) {
            auto o = cal::nextOccurrence(e.rule(), jd);
            // An event belongs to the day when its first occurrence on or after that day is the
            // day itself.
            if (o && *o == jd) arr.push_back(renderEvent(*c, e, todayJd));
        }
        reply(res, 200, arr);
    }

    void records(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        const int64_t eventId = pathId(req);
        // Ownership is checked first; the records query also filters by user_id.
        if (!loadEvent(*c, eventId, u.id)) throw HttpError(404, "事件不存在");
        Json arr = Json::array();
        auto s = c->prepare("SELECT id, event_id, event_title, reminder_at, channel, status, config_id, days, time, ord, "
                            "result, error_message, summary, created_at, updated_at FROM reminder_records "
                            "WHERE event_id=? AND user_id=? ORDER BY reminder_at DESC, id DESC LIMIT 200");
        s.bind(eventId).bind(u.id);
        // Maps each channel to its display text and to the JSON key that carries the result. An
        // unknown channel gets empty text and leaves all four result keys null.
        static const std::map<std::string, std::pair<const char *, const char *>> kChannels = {
            {"SMS", {"短信", "smsResult"}},
            {"VOICE", {"电话", "voiceResult"}},
            {"EMAIL", {"邮件", "emailResult"}},
            {"WECHAT", {"微信", "wechatResult"}}};
        while (s.step()) {
            const std::string channel = s.text(4);
            auto ch = kChannels.count(channel) ? kChannels.at(channel) : std::pair<const char *, const char *>{"", ""};
            auto opt = [](std::optional<std::string> v) { return v ? Json(*v) : Json(nullptr); };
            auto optN = [](std::optional<int64_t> v) { return v ? Json(*v) : Json(nullptr); };
            Json r;
            r["id"] = s.i64(0);
            r["eventId"] = s.i64(1);
            r["eventTitle"] = s.text(2);
            r["reminderDate"] = cal::isoLocal(s.i64(3));
            r["reminderType"] = channel;
            r["reminderTypeText"] = ch.first;
            r["status"] = s.text(5);
            r["reminderConfigId"] = optN(s.optI64(6));
            r["reminderDays"] = optN(s.optI64(7));
            r["reminderTime"] = opt(s.optText(8));
            r["reminderOrder"] = optN(s.optI64(9));
            // The result column appears only under the key of the record's own channel; the other
            // three keys are null.
            for (const char *k : {"smsResult", "voiceResult", "emailResult", "wechatResult"})
                r[k] = std::string(k) == ch.second ? opt(s.optText(10)) : Json(nullptr);
            r["errorMessage"] = opt(s.optText(11));
            r["resultSummary"] = opt(s.optText(12));
            r["createdAt"] = cal::isoLocal(s.i64(13));
            r["updatedAt"] = cal::isoLocal(s.i64(14));
            arr.push_back(std::move(r));
        }
        reply(res, 200, arr);
    }

    void usage(const httplib::Request &req, httplib::Response &res, const char *type) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        const int64_t page = intParam(req, "page", 0, 0, 1000000);
        const int64_t size = intParam(req, "size", 10, 1, 100);
        int64_t total = 0;
        {
            auto s = c->prepare("SELECT COUNT(*) FROM usage_records WHERE user_id=? AND type=?");
            s.bind(u.id).bind(type);
            if (s.step()) total = s.i64(0);
        }
        Json content = Json::array();
        auto s = c->prepare("SELECT id, user_id, type, phone, event_id, reminder_record_id, event_title, status, "
                            "error_message, created_at FROM usage_records WHERE user_id=? AND type=? "
                            "ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
        // OFFSET is page times size; at most 1000000 × 100, which fits in int64.
        s.bind(u.id).bind(type).bind(size).bind(page * size);
        while (s.step()) {
            Json r;
            r["id"] = s.i64(0);
            r["userId"] = s.i64(1);
            r["type"] = s.text(2);
            r["phone"] = s.text(3);
            r["eventId"] = s.isNull(4) ? Json(nullptr) : Json(s.i64(4));
            r["reminderRecordId"] = s.isNull(5) ? Json(nullptr) : Json(s.i64(5));
            r["eventTitle"] = s.isNull(6) ? Json(nullptr) : Json(s.text(6));
            r["status"] = s.text(7);
            r["errorMessage"] = s.isNull(8) ? Json(nullptr) : Json(s.text(8));
            r["createdAt"] = cal::isoLocal(s.i64(9));
            content.push_back(std::move(r));
        }
        const int64_t pages = (total + size - 1) / size;
        Json j;
        j["content"] = std::move(content);
        j["page"] = page;
        j["size"] = size;
        j["totalElements"] = total;
        j["totalPages"] = pages;
        j["hasNext"] = page + 1 < pages;
        j["hasPrevious"] = page > 0;
        reply(res, 200, j);
    }

    void feedback(const httplib::Request &req, httplib::Response &res) {
        auto c = app.db().acquire();
        AuthUser u = requireUser(req, *c);
        Json b = bodyObject(req);
        onlyKeys(b, {"type", "content", "contact"});
        const std::string type = text(b, "type", "请选择反馈类型");
        if (type != "suggestion" && type != "bug" && type != "complaint" && type != "other")
            throw HttpError(400, "反馈类型无效");
        const std::string content = text(b, "content", "请输入反馈内容");
        // A present but empty content string is refused here with the same message as a missing
        // one.
        if (content.empty()) throw HttpError(400, "请输入反馈内容");
        if (utf8Length(content) > 1000) throw HttpError(400, "反馈内容不能超过1000个字符");
        auto contact = optText(b, "contact");
        if (contact && utf8Length(*contact) > 100) throw HttpError(400, "联系方式不能超过100个字符");
        c->prepare("INSERT INTO feedback(user_id, type, content, contact, created_at) VALUES(?,?,?,?,?)")
            .bind(u.id).bind(type).bind(content).bind(contact).bind(now())
            .exec();
        const int64_t id = c->lastInsertId();
        reply(res, 200, Json{{"message", "反馈提交成功"}, {"data", Json{{"id", id}}}});
    }
};

namespace {

void commonServerSetup(httplib::Server &s, const Config &cfg, const char *name) {
    // Each listener gets its own pool of cfg.threads worker threads.
    s.new_task_queue = [n = cfg.threads] { return new httplib::ThreadPool(size_t(n)); };
    s.set_payload_max_length(cfg.maxBodyBytes);
    s.set_keep_alive_max_count(1000);
    s.set_tcp_nodelay(true); // small JSON answers must not wait for delayed ACKs
    // Idle keep-alive connections close after 5 seconds; reads and writes time out after 10.
    s.set_keep_alive_timeout(5);
    s.set_read_timeout(10);
    s.set_write_timeout(10);
    // Every answer carries nosniff and no-store unless a handler overrides them.
    s.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});
    // Handlers set their own bodies; this only fills in for httplib's own refusals.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        // A response that already has a body, for example one written through wrap, is left as it
        // is.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        std::string msg = "请求失败";
        switch (res.status) {
        case 400: msg = "请求格式错误"; break;
        case 404: msg = "接口不存在"; break;
        case 405: msg = "不支持的请求方法"; break;
        case 413: msg = "请求体过大"; break;
        case 414: msg = "请求地址过长"; break;
        default: break;
        }
        replyMessage(res, res.status, msg);
        return httplib::Server::HandlerResponse::Handled;
    }));
    // An exception that escapes a handler still gets a JSON 500 instead of an empty reply.
    s.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        replyMessage(res, 500, "服务器内部错误");
    });
    s.set_logger([name](const httplib::Request &req, const httplib::Response &res) {
        // Paths only: query strings and bodies may carry personal data.
        std::ostringstream os;
        os << name << " " << req.method << " " << req.path << " " << res.status << "\n";
        std::cerr << os.str();
    });
}

} // namespace

// The order of steps matters. The default dbPath needs dataDir; the directory is created before
// the database opens and before the key file is written; the servers exist before routes are
// installed, since the routes keep a reference to the backend server.
App::App(Config cfg, std::shared_ptr<Clock> clock, Gateways gateways)
    : cfg_(std::move(cfg)), clock_(std::move(clock)), gw_(std::move(gateways)) {
    security::init();
    if (cfg_.dbPath.empty()) cfg_.dbPath = cfg_.dataDir + "/mirelune.db";
    // The mkdir result is ignored, so an existing directory is fine; an empty dataDir is skipped.
    if (!cfg_.dataDir.empty()) ::mkdir(cfg_.dataDir.c_str(), 0700);
    db_ = std::make_unique<Database>(cfg_.dbPath);
    jwtKey_ = loadOrCreateKey(cfg_);
    {
        auto c = db_->acquire();
        // Listed phones are only promoted; removing a phone from the list does not demote its
        // account.
        for (const auto &p : cfg_.adminPhones) c->prepare("UPDATE users SET is_admin=1 WHERE phone=?").bind(p).exec();
    }
    backend_ = std::make_unique<httplib::Server>();
    content_ = std::make_unique<httplib::Server>();
    commonServerSetup(*backend_, cfg_, "backend");
    commonServerSetup(*content_, cfg_, "content");
    installBackendRoutes();
    installContentRoutes();
}

// Stopping in the destructor joins the threads before the members they use are destroyed.
App::~App() { stop(); }

void App::installBackendRoutes() {
    // BackendRoutes holds references to this App and to the backend server, so both must outlive
    // the handlers.
    auto holder = std::make_shared<BackendRoutes>(BackendRoutes{*this, *backend_});
    holder->install();
    routes_ = holder; // the handlers point into it
}

int App::bindBackend(const std::string &host, int port) {
    // With port 0, the chosen port is returned; a failed bind to an explicit port returns -1.
    return port == 0 ? backend_->bind_to_any_port(host) : (backend_->bind_to_port(host, port) ? port : -1);
}

int App::bindContent(const std::string &host, int port) {
    return port == 0 ? content_->bind_to_any_port(host) : (content_->bind_to_port(host, port) ? port : -1);
}

// The listeners must already be bound, since listen_after_bind only serves a bound socket.
void App::start() {
    backendThread_ = std::thread([this] { backend_->listen_after_bind(); });
    contentThread_ = std::thread([this] { content_->listen_after_bind(); });
    if (cfg_.dispatchLoop) dispatchThread_ = std::thread([this] { dispatchLoop(); });
}

// Repeated calls return at once because stopping_ is set under stopMu_. notify_all wakes the
// dispatch loop from its wait; stopping the servers makes their listen calls return, and then
// every thread is joined.
void App::stop() {
    {
        std::lock_guard lk(stopMu_);
        if (stopping_) return;
        stopping_ = true;
    }
    stopCv_.notify_all();
    backend_->stop();
    content_->stop();
    if (backendThread_.joinable()) backendThread_.join();
    if (contentThread_.joinable()) contentThread_.join();
    if (dispatchThread_.joinable()) dispatchThread_.join();
}

void App::dispatchLoop() {
    // stopMu_ is held only while testing stopping_ and waiting. A dispatch pass runs unlocked, so
    // stop() can set the flag at any time; a pass already running is finished before the loop
    // checks again.
    std::unique_lock lk(stopMu_);
    while (!stopping_) {
        lk.unlock();
        try {
            dispatchDue();
        } catch (const std::exception &e) {
            // A failed pass is logged and the loop keeps running; the next pass comes after the
            // usual interval.
            std::cerr << "reminder dispatch failed: " << e.what() << std::endl;
        }
        lk.lock();
        // The wait lasts up to dispatchIntervalSec seconds but ends early once stop() sets
        // stopping_.
        stopCv_.wait_for(lk, std::chrono::seconds(cfg_.dispatchIntervalSec), [this] { return stopping_; });
    }
}

} // namespace mirelune
