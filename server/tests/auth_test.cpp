// Account flow and the rules around codes, passwords and tokens.
#include "security.h"
#include "test_server.h"

#include <gtest/gtest.h>

using namespace mirelune;
using namespace mirelune::test;

namespace {

const std::string kPhone = "13912345678";

// Splits the token at its first and last dots, base64url-decodes the middle part and parses it as
// JSON; the signature is not checked.
Json payloadOf(const std::string &token) {
    auto p1 = token.find('.'), p2 = token.rfind('.');
    return Json::parse(*security::base64UrlDecode(token.substr(p1 + 1, p2 - p1 - 1)));
}

} // namespace

// Runs one account from code request through sign-up, sign-in, profile edits, password change, SMS
// reset and deletion, then registers the same number again.
TEST(Auth, WholeAccountFlow) {
    TestServer s;
    auto sms = s.post("/api/auth/send-sms", Json{{"phoneNumber", kPhone}, {"purpose", "REGISTER"}});
    ASSERT_EQ(sms.status, 200);
    EXPECT_EQ(sms.json["message"], "验证码发送成功");
    const std::string code = s.lastCode(kPhone);
    ASSERT_EQ(code.size(), 6u);
    // The six-digit code is read through the test server, and the raw response body must not
    // contain it.
    EXPECT_EQ(sms.body.find(code), std::string::npos) << "the code must never travel in a response";

    auto reg = s.post("/api/auth/register-with-sms", Json{{"username", kPhone},
                                                          {"password", "abc12345"},
                                                          {"phoneNumber", kPhone},
                                                          {"verificationCode", code}});
    ASSERT_EQ(reg.status, 200) << reg.body;
    EXPECT_EQ(reg.json["message"], "用户注册成功");

    auto login = s.post("/api/auth/login", Json{{"username", kPhone}, {"password", "abc12345"}});
    ASSERT_EQ(login.status, 200);
    EXPECT_TRUE(login.json["token"].is_string());
    EXPECT_EQ(login.json["tokenType"], "Bearer");
    EXPECT_EQ(login.json["expiresIn"], 3600);
    std::string token = login.json["token"];
    Json claims = payloadOf(token);
    EXPECT_TRUE(claims["userId"].is_number_integer());
    EXPECT_EQ(claims["sub"], std::to_string(claims["userId"].get<int64_t>()));
    // The token's lifetime matches the 3600 s reported in expiresIn, and iat is the test clock's
    // current second.
    EXPECT_EQ(claims["exp"].get<int64_t>() - claims["iat"].get<int64_t>(), 3600);
    EXPECT_EQ(claims["iat"], s.clock().now());

    auto me = s.get("/api/auth/me", token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.json["id"], claims["userId"]);
    EXPECT_EQ(me.json["username"], kPhone);
    EXPECT_EQ(me.json["phone"], kPhone);
    EXPECT_TRUE(me.json["email"].is_null()) << "a new account has no e-mail address";
    EXPECT_EQ(me.json["createdAt"], "2030-03-01T10:00:00");

    // At 3000 s the token is still inside its 3600-s life, so it can be renewed; the new token's
    // iat is the advanced time.
    s.clock().advance(3000);
    auto refreshed = s.post("/api/auth/refresh", Json::object(), token);
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_EQ(refreshed.json["expiresIn"], 3600);
    EXPECT_TRUE(refreshed.json["message"].is_string());
    const std::string token2 = refreshed.json["token"];
    EXPECT_EQ(payloadOf(token2)["iat"], s.clock().now());

    auto prof = s.put("/api/auth/profile", Json{{"username", "小明同学"}, {"email", "ming@example.com"}}, token2);
    ASSERT_EQ(prof.status, 200) << prof.body;
    EXPECT_EQ(prof.json["username"], "小明同学");
    EXPECT_EQ(prof.json["email"], "ming@example.com");
    EXPECT_EQ(s.get("/api/auth/me", token2).json["username"], "小明同学");
    // An empty e-mail string clears the address, and it comes back as null rather than "".
    auto cleared = s.put("/api/auth/profile", Json{{"email", ""}}, token2);
    ASSERT_EQ(cleared.status, 200) << cleared.body;
    EXPECT_TRUE(cleared.json["email"].is_null());

    auto wrongOld = s.put("/api/auth/profile", Json{{"oldPassword", "nope12345"}, {"newPassword", "xyz98765"}}, token2);
    EXPECT_EQ(wrongOld.status, 400);
    EXPECT_EQ(wrongOld.json["message"], "原密码错误");
    auto changed = s.put("/api/auth/profile", Json{{"oldPassword", "abc12345"}, {"newPassword", "xyz98765"}}, token2);
    ASSERT_EQ(changed.status, 200) << changed.body;
    // The change is made with token2, and token2 keeps working afterwards.
    EXPECT_EQ(s.get("/api/auth/me", token2).status, 200) << "the session survives a password change";
    EXPECT_EQ(s.post("/api/auth/login", Json{{"username", kPhone}, {"password", "abc12345"}}).status, 401);
    // The new name and the phone number both sign in.
    EXPECT_FALSE(s.login("小明同学", "xyz98765").empty());
    EXPECT_FALSE(s.login(kPhone, "xyz98765").empty());

    s.clock().advance(61);
    ASSERT_EQ(s.post("/api/auth/send-sms", Json{{"phoneNumber", kPhone}, {"purpose", "REGISTER"}}).status, 200);
    // The code was sent with purpose REGISTER, yet the reset accepts it.
    auto reset = s.post("/api/auth/reset-password", Json{{"phoneNumber", kPhone},
                                                         {"verificationCode", s.lastCode(kPhone)},
                                                         {"newPassword", "reset2024x"}});
    ASSERT_EQ(reset.status, 200) << reset.body;
    EXPECT_EQ(reset.json["message"], "密码重置成功");
    EXPECT_EQ(s.get("/api/auth/me", token2).status, 401) << "a reset ends every earlier session";
    const std::string token3 = s.login(kPhone, "reset2024x");
    ASSERT_FALSE(token3.empty());

    ASSERT_EQ(s.post("/api/event/create", solarEvent("要被删除的", 2030, 5, 1), token3).status, 200);
    auto gone = s.del("/api/auth/account", token3);
    ASSERT_EQ(gone.status, 200);
    EXPECT_EQ(s.get("/api/auth/me", token3).status, 401);
    EXPECT_EQ(s.post("/api/auth/login", Json{{"username", kPhone}, {"password", "reset2024x"}}).status, 401);
    // The number is free again (after the minute between two codes, which outlives the code it counts).
    s.clock().advance(61);
    EXPECT_FALSE(s.signUp(kPhone).empty());
}

TEST(Auth, CodeRules) {
    TestServer s;
    auto send = [&] { return s.post("/api/auth/send-sms", Json{{"phoneNumber", kPhone}, {"purpose", "REGISTER"}}); };
    auto reg = [&](const std::string &code) {
        return s.post("/api/auth/register-with-sms", Json{{"username", kPhone},
                                                          {"password", "abc12345"},
                                                          {"phoneNumber", kPhone},
                                                          {"verificationCode", code}});
    };
    // Gives a six-digit code that always differs from c.
    auto wrongOf = [](const std::string &c) { return c == "000000" ? std::string("111111") : std::string("000000"); };

    ASSERT_EQ(send().status, 200);
    auto again = send();
    EXPECT_EQ(again.status, 429) << "one code per number per 60 s";
    EXPECT_FALSE(again.json["message"].get<std::string>().empty());
    // At 59 s the second code is still refused; at exactly 60 s a new one is sent, so the wait
    // ends at 60 s.
    s.clock().advance(59);
    EXPECT_EQ(send().status, 429);
    s.clock().advance(1);
    ASSERT_EQ(send().status, 200);

    // Expired after five minutes.
    const std::string c1 = s.lastCode(kPhone);
    // 301 s is just past the five-minute life of a code.
    s.clock().advance(301);
    auto late = reg(c1);
    EXPECT_EQ(late.status, 400);
    EXPECT_EQ(late.json["message"], "验证码错误或已过期");

    // Five wrong tries kill the code, even for the right one afterwards.
    ASSERT_EQ(send().status, 200);
    const std::string c2 = s.lastCode(kPhone);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reg(wrongOf(c2)).status, 400);
    EXPECT_EQ(reg(c2).status, 400);

    // A right code works once.
    s.clock().advance(61);
    ASSERT_EQ(send().status, 200);
    const std::string c3 = s.lastCode(kPhone);
    // A single wrong try leaves the code usable, unlike the five tries above.
    EXPECT_EQ(reg(wrongOf(c3)).status, 400);
    EXPECT_EQ(reg(c3).status, 200);
    // The code was spent on registration, so the reset refuses it.
    EXPECT_EQ(s.post("/api/auth/reset-password",
                     Json{{"phoneNumber", kPhone}, {"verificationCode", c3}, {"newPassword", "abc99999"}})
                  .status,
              400);
}

TEST(Auth, RegistrationChecks) {
    TestServer s;
    // Registers 13700000001 first so the duplicate check at the end has a taken number.
    s.signUp("13700000001");
    struct Case {
        const char *name;
        std::string username, password, phone, code;
        int status;
        const char *message;
    };
    // Each case has one bad field, and each carries an unsent code, yet the field's own message
    // wins; so format checks come before the code lookup, and only the last case reaches it.
    const std::vector<Case> cases = {
        {"short username", "ab", "abc12345", "13700000002", "123456", 400, "用户名长度应为3-20位"},
        {"long username", std::string(21, 'a'), "abc12345", "13700000002", "123456", 400, "用户名长度应为3-20位"},
        {"short password", "13700000002", "abc1234", "13700000002", "123456", 400, "密码长度应为8-20位"},
        {"letters only", "13700000002", "abcdefgh", "13700000002", "123456", 400, "密码必须包含字母和数字"},
        {"bad phone", "13700000002", "abc12345", "12700000002", "123456", 400, "请输入有效的手机号"},
        {"short code", "13700000002", "abc12345", "13700000002", "12345", 400, "请输入6位数字验证码"},
        {"no code sent", "13700000002", "abc12345", "13700000002", "123456", 400, "验证码错误或已过期"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = s.post("/api/auth/register-with-sms", Json{{"username", c.username},
                                                            {"password", c.password},
                                                            {"phoneNumber", c.phone},
                                                            {"verificationCode", c.code}});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.json["message"], c.message);
    }
    // The same number twice.
    s.clock().advance(61);
    // The purpose field is left out here and the send still succeeds.
    ASSERT_EQ(s.post("/api/auth/send-sms", Json{{"phoneNumber", "13700000001"}}).status, 200);
    auto dup = s.post("/api/auth/register-with-sms", Json{{"username", "另一个名字"},
                                                          {"password", "abc12345"},
                                                          {"phoneNumber", "13700000001"},
                                                          {"verificationCode", s.lastCode("13700000001")}});
    // The code is valid, so the 409 comes from the number being taken.
    EXPECT_EQ(dup.status, 409);
    EXPECT_EQ(dup.json["message"], "该手机号已注册");
}

TEST(Auth, TokenLifetimeAndLoginLock) {
    TestServer s;
    const std::string token = s.signUp("13600000001");
    // At 3599 s the token still works and at 3600 s it is expired, so a token stops working at the
    // second equal to exp.
    s.clock().advance(3599);
    EXPECT_EQ(s.get("/api/auth/me", token).status, 200);
    s.clock().advance(1);
    auto expired = s.get("/api/auth/me", token);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json["message"], "Token已过期，请重新登录");
    EXPECT_EQ(s.post("/api/auth/refresh", Json::object(), token).status, 401) << "expired tokens are not renewed";

    // Five wrong passwords in a row.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.post("/api/auth/login", Json{{"username", "13600000001"}, {"password", "wrong1234"}}).status, 401);
    // The sixth try is refused with 429 whatever password it carries.
    auto locked = s.post("/api/auth/login", Json{{"username", "13600000001"}, {"password", "secret123"}});
    EXPECT_EQ(locked.status, 429);
    EXPECT_FALSE(locked.json["message"].get<std::string>().empty());
    // After 900 s the lock is over and signing in works again.
    s.clock().advance(900);
    EXPECT_FALSE(s.login("13600000001").empty());
}

TEST(Auth, UserListIsForAdministrators) {
    Config cfg;
    cfg.adminPhones = {"13500000009"};
    TestServer s(cfg);
    const std::string user = s.signUp("13500000001");
    const std::string admin = s.signUp("13500000009");
    auto refused = s.get("/api/user/getAll", user);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json["message"], "没有权限执行此操作");
    auto all = s.get("/api/user/getAll", admin);
    ASSERT_EQ(all.status, 200);
    ASSERT_TRUE(all.json.is_array());
    // The two accounts signed up above make up the whole list.
    EXPECT_EQ(all.json.size(), 2u);
    // Without a token the answer is 401, not 403.
    EXPECT_EQ(s.get("/api/user/getAll").status, 401);

    auto self = s.get("/api/user/findByUsername?username=13500000001", user);
    ASSERT_EQ(self.status, 200);
    EXPECT_EQ(self.json["phone"], "13500000001");
    // Looking up someone else gives 404 for a plain user, while an administrator may look up
    // anyone.
    EXPECT_EQ(s.get("/api/user/findByUsername?username=13500000009", user).status, 404);
    EXPECT_EQ(s.get("/api/user/findByUsername?username=13500000001", admin).status, 200);

    // A demo account seeded under an administrator's number is an administrator from the start.
    Config demoCfg;
    demoCfg.adminPhones = {"13500000008"};
    TestServer d(demoCfg);
    // seedDemo returns true here because the account does not exist yet.
    ASSERT_TRUE(seedDemo(d.app(), "13500000008", "demo1234"));
    EXPECT_EQ(d.get("/api/user/getAll", d.login("13500000008", "demo1234")).status, 200);
}

TEST(Auth, PasswordChangeEndsOtherSessionsOnly) {
    TestServer s;
    const std::string phone = "13912346666";
    const std::string mine = s.signUp(phone, "first1234");
    // A second sign-in to the same account gives a second, separate session.
    const std::string other = s.login(phone, "first1234");
    ASSERT_EQ(s.get("/api/auth/me", other).status, 200);

    ASSERT_EQ(s.put("/api/auth/profile", Json{{"oldPassword", "first1234"}, {"newPassword", "second1234"}}, mine).status, 200);
    EXPECT_EQ(s.get("/api/auth/me", mine).status, 200) << "the session that made the change goes on";
    auto ended = s.get("/api/auth/me", other);
    EXPECT_EQ(ended.status, 401);
    // This message differs from the one for an expired token.
    EXPECT_EQ(ended.json["message"], "Token已失效，请重新登录");
    EXPECT_EQ(s.post("/api/auth/refresh", Json::object(), other).status, 401);

    // The kept session renews, and may change the password again; the other stays ended.
    auto renewed = s.post("/api/auth/refresh", Json::object(), mine);
    ASSERT_EQ(renewed.status, 200);
    const std::string mine2 = renewed.json["token"];
    EXPECT_EQ(s.get("/api/auth/me", mine2).status, 200);
    ASSERT_EQ(s.put("/api/auth/profile", Json{{"oldPassword", "second1234"}, {"newPassword", "third1234"}}, mine).status, 200);
    EXPECT_EQ(s.get("/api/auth/me", mine).status, 200);
    // mine2 was renewed from mine before the third change; only the token that makes a change is
    // kept, so the renewal ends with the others.
    EXPECT_EQ(s.get("/api/auth/me", mine2).status, 401) << "a renewal is a token of its own time";
    EXPECT_EQ(s.get("/api/auth/me", other).status, 401);
    const std::string fresh = s.login(phone, "third1234");
    EXPECT_EQ(s.get("/api/auth/me", fresh).status, 200);

    // A reset by SMS ends every session, the kept one too.
    s.clock().advance(61);
    // No purpose is given, and the code still serves for the reset.
    ASSERT_EQ(s.post("/api/auth/send-sms", Json{{"phoneNumber", phone}}).status, 200);
    ASSERT_EQ(s.post("/api/auth/reset-password",
                     Json{{"phoneNumber", phone}, {"verificationCode", s.lastCode(phone)}, {"newPassword", "fourth1234"}})
                  .status,
              200);
    EXPECT_EQ(s.get("/api/auth/me", mine).status, 401);
    EXPECT_EQ(s.get("/api/auth/me", fresh).status, 401);
}

TEST(Auth, ProfileNames) {
    TestServer s;
    const std::string token = s.signUp("13912345555");
    struct Case {
        const char *name;
        std::string username;
        int status;
        const char *message; // nullptr: the new name is shown
    };
    // The cases run in order on one account, so each accepted name replaces the previous one; the
    // limit is 2-20 characters, unlike registration's 3-20.
    const std::vector<Case> cases = {
        {"two Chinese characters", "小王", 200, nullptr},
        {"twenty characters", "一二三四五六七八九十一二三四五六七八九十", 200, nullptr},
        {"two letters", "ab", 200, nullptr},
        {"one character", "王", 400, "用户名长度应为2-20位"},
        {"twenty-one characters", std::string(21, 'a'), 400, "用户名长度应为2-20位"},
        {"quote", "小'王", 400, "输入包含非法字符"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = s.put("/api/auth/profile", Json{{"username", c.username}}, token);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.message) EXPECT_EQ(r.json["message"], c.message);
        else EXPECT_EQ(s.get("/api/auth/me", token).json["username"], c.username);
    }
}
