// Real delivery: reminders reach a real SMTP server and a webhook receiver over sockets, and the
// records say how each send went, the receiver's answer included.
#include "delivery.h"
#include "test_server.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared for posix_spawn, so the child process gets the test's own environment.
extern char **environ;

using namespace mirelune;
using namespace mirelune::test;
using namespace std::chrono_literals;

namespace {

// Sign-in tokens that stay valid for 30 days. The clock is moved forward before records are read,
// and the tokens must still work after the jump.
Config longTokens() {
    Config c;
    c.tokenLifetime = 30 * 86400; // the tests move the clock by days
    return c;
}

// A process the test starts and ends: its standard input is held open until the end, its first
// output line read.
class Child {
public:
    // Builds two pipes: the child reads from the read end of `in` and writes into the write end of
    // `out`. If a pipe cannot be made, the constructor returns early with pid_ -1 and no stream,
    // so firstLine answers "". If the spawn itself fails, the write end is still closed below, so
    // firstLine reads end of file and also answers "".
    explicit Child(const std::vector<std::string> &args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        // File actions run in the order they were added. The two dup2 calls copy the pipe ends to
        // 0 and 1 first, then the four original descriptors are closed in the child, leaving it
        // only its standard input and output.
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&fa, fd);
        std::vector<char *> argv;
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        // posix_spawn does not search PATH, so args[0] must already be a full path to the program.
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The parent closes the child's ends. Once the child exits, reading `out` then sees end of
        // file instead of blocking forever.
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        // fdopen takes over out[0], so the destructor releases it through fclose and never through
        // close.
        stdout_ = fdopen(out[0], "r");
    }
    // Closes the held input first, so a child waiting on its standard input sees end of file. It
    // then sends SIGTERM and reaps the child with waitpid. The output stream is closed last.
    ~Child() {
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_) fclose(stdout_);
    }
    // Blocks until the child writes one line or exits, and reads at most 255 bytes. Trailing CR
    // and LF are stripped. Any failure gives "", which the SMTP test treats as a peer that did not
    // start.
    std::string firstLine() {
        char buf[256] = "";
        if (!stdout_ || !fgets(buf, sizeof buf, stdout_)) return "";
        std::string s = buf;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    FILE *stdout_ = nullptr;
};

// A port nobody listens on: bound, then released.
int closedPort() {
    // Binding port 0 lets the kernel pick a free port, and getsockname reads which one it chose.
    // Closing the socket releases the port again, so a connection to it is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

std::string tempDir() {
    // mkdtemp replaces the six X's with a unique suffix and creates the directory itself.
    char tmpl[] = "/tmp/mirelune-delivery-XXXXXX";
    return mkdtemp(tmpl);
}

// --- E-mail ---

struct SmtpRow {
    // Expected outcome per row: status and errorMessage of the one record (error is empty when
    // none is expected). `down` swaps the peer's port for a closed one. A host in brackets is an
    // IPv6 literal.
    const char *name;
    std::string title;
    std::string password; // what the server is given; the peer takes only "s3cret pass"
    bool down = false;
    std::string status, error;
    std::string host = "127.0.0.1";
};

// The Python peer prints its port as its first line. The test then reads each accepted message
// from two files in peerDir: N.json, the parsed message, and N.eml, the raw message. N counts 1,
// 2, and so on in order of arrival.
TEST(Delivery, EmailGoesToARealSmtpServerInChinese) {
    const std::string peerDir = tempDir();
    Child peer({MIRELUNE_SYSTEM_PYTHON, MIRELUNE_SMTP_PEER, peerDir, "mirelune", "s3cret pass"});
    const std::string portLine = peer.firstLine();
    ASSERT_FALSE(portLine.empty()) << "the SMTP peer did not start (python3-aiosmtpd installed?)";
    const int port = std::stoi(portLine);

    const SmtpRow rows[] = {
        {"short title", "母亲节", "s3cret pass", false, "SENT", ""},
        {"long title folded over encoded words", "奶奶八十大寿 Grandma's 80th birthday，全家在老家聚餐🎂请提前订好酒店", "s3cret pass",
         false, "SENT", ""},
        {"wrong password", "父亲节", "wrong", false, "FAILED", "邮件服务器拒绝登录"},
        {"server down", "教师节", "s3cret pass", true, "FAILED", "无法连接邮件服务器"},
        // The same peer, reached through an address that does not look local: no STARTTLS, no send.
        {"no STARTTLS away from loopback", "儿童节", "s3cret pass", false, "FAILED", "邮件服务器不支持加密连接",
         "[::ffff:127.0.0.1]"},
    };
    // Counts only rows whose message reached the peer. Failed rows leave no files, so the Nth
    // accepted row reads file N.
    int accepted = 0;
    for (const SmtpRow &row : rows) {
        SCOPED_TRACE(row.name);
        // The IPv4-mapped address needs an IPv6 socket. Where the kernel cannot open one, the row
        // is skipped with a note instead of failing.
        if (row.host[0] == '[') {
            const int fd = socket(AF_INET6, SOCK_STREAM, 0);
            if (fd < 0) {
                std::cerr << "no IPv6 here: row \"" << row.name << "\" left out" << std::endl;
                continue;
            }
            close(fd);
        }
        SmtpSettings settings;
        // The user name goes in the URL's userinfo and the password is set separately. A down row
        // points at a port that refuses connections.
        settings.url = "smtp://mirelune@" + row.host + ":" + std::to_string(row.down ? closedPort() : port);
        settings.password = row.password;
        settings.from = "reminders@mirelune.test";
        settings.timeout = 10s;
        auto gw = std::make_shared<Gateways>();
        gw->email = std::make_shared<SmtpChannel>(settings);
        // Each row gets a fresh server with its own channel settings. That is why the same phone
        // number can sign up again on every row.
        TestServer s(longTokens(), gw);
        const std::string token = s.signUp("13844440001");
        ASSERT_EQ(s.put("/api/auth/profile", Json{{"email", "mother@family.test"}}, token).status, 200);
        Json body = solarEvent(row.title, std::nullopt, 3, 2, "YEARLY");
        // The records below check that this one config yields exactly one EMAIL delivery.
        body["reminderConfigs"] = Json::array({reminderConfig(0, "09:00", 0, 1, 0, 0)});
        auto created = s.post("/api/event/create", body, token);
        ASSERT_EQ(created.status, 200) << created.body;
        // 30 seconds past 09:00 on the event's day, so the reminder is due. dispatchDue runs the
        // send synchronously, before the records are read.
        s.clock().set(localEpoch(2030, 3, 2, 9, 0, 30));
        ASSERT_EQ(s.app().dispatchDue().deliveries, 1);

        const Json recs = s.get("/api/event/" + std::to_string(created.json["id"].get<int64_t>()) + "/reminder-records", token).json;
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0]["reminderType"], "EMAIL");
        EXPECT_EQ(recs[0]["status"], row.status);
        if (row.status == "SENT") {
            // rfind(x, 0) == 0 is a starts-with test. The stored answer must begin with the SMTP
            // success reply 250.
            EXPECT_EQ(recs[0]["emailResult"].get<std::string>().rfind("250 ", 0), 0u) << recs[0];
        }
        if (!row.error.empty()) {
            EXPECT_EQ(recs[0]["errorMessage"], row.error);
            EXPECT_TRUE(recs[0]["emailResult"].is_string()) << "the server's answer is kept";
            // The peer's exact rejection line is kept in the record, not just the error text.
            if (row.password == "wrong") {
                EXPECT_EQ(recs[0]["emailResult"], "535 5.7.8 Authentication credentials invalid");
            }
            // A failed send leaves no message files, so `accepted` is not advanced and no file is
            // read.
            continue;
        }
        // What the server received, decoded by Python's own MIME parser.
        ++accepted;
        const std::string base = peerDir + "/" + std::to_string(accepted);
        std::ifstream jf(base + ".json");
        ASSERT_TRUE(jf) << "no message received";
        const Json got = Json::parse(jf);
        EXPECT_EQ(got["subject"], "【Mirelune】提醒：" + row.title);
        EXPECT_EQ(got["body"].get<std::string>().find("【Mirelune】提醒：今天是「" + row.title + "」。"), 0u) << got["body"];
        EXPECT_EQ(got["contentType"], "text/plain");
        EXPECT_EQ(got["charset"], "utf-8");
        EXPECT_EQ(got["from"], "Mirelune 提醒 <reminders@mirelune.test>");
        EXPECT_EQ(got["mailFrom"], "reminders@mirelune.test");
        EXPECT_EQ(got["rcptTos"], Json::array({"mother@family.test"}));
        EXPECT_TRUE(got["defects"].empty()) << got["defects"];
        // As sent: encoded words, no raw 8-bit header, Date and Message-ID present.
        std::ifstream ef(base + ".eml", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(ef)), std::istreambuf_iterator<char>());
        // The headers end at the first empty line, CRLF CRLF.
        const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
        EXPECT_NE(head.find("\r\nSubject: =?UTF-8?B?"), std::string::npos) << head;
        EXPECT_NE(head.find("Date: "), std::string::npos);
        EXPECT_NE(head.find("\r\nMessage-ID: <"), std::string::npos);
        EXPECT_NE(head.find("Content-Transfer-Encoding: base64"), std::string::npos);
        // Every byte must be below 0x80. The base64 body and encoded-word headers keep the whole
        // message 7-bit.
        for (unsigned char c : raw) ASSERT_LT(c, 0x80) << "8-bit byte in the message";
        std::istringstream lines(raw);
        // getline splits on '\n' only, so each line still ends in '\r'. The bound of 79 is
        // therefore 78 visible characters plus that CR.
        for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 79u) << l;
    }
    // Two rows expect SENT. The IPv6 row expects FAILED, so the count is 2 whether or not that row
    // was skipped.
    EXPECT_EQ(accepted, 2);
    std::filesystem::remove_all(peerDir);
}

// --- Webhook ---

std::string hmacHex(const std::string &key, const std::string &body) {
    // HMAC-SHA256 of the body under the key, written as lowercase hex: 32 bytes give 64
    // characters. b holds two digits plus the terminating NUL.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(body.data()), body.size(), md, &len);
    std::string out;
    char b[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(b, sizeof b, "%02x", md[i]);
        out += b;
    }
    return out;
}

// Shared by the server's webhook settings and the receiver's check. It is longer than the 16-byte
// minimum that OptionsRefuseWhatCannotWork expects the options to enforce.
const std::string kSecret = "a webhook secret, long enough";

// The carrier adapter's side: checks each request's signature and answers as the test scripts
// (then 200 once the script runs out).
class Receiver {
public:
    // `delay` is waited before answering. A delay longer than the channel's 500 ms timeout makes
    // that try time out.
    struct Step {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };
    // body is parsed without exceptions, so bad JSON gives a discarded value instead of throwing.
    // signed_ is true only when the signature header equals the HMAC of the raw body.
    struct Got {
        Json body;
        std::string key;
        bool signed_ = false;
    };

    Receiver() {
        // Every request is recorded, unsigned ones too. An unsigned request gets 401 without using
        // up a script step. The step is taken under the lock, but the sleep happens after the lock
        // is released, so a slow answer does not block got().
        srv_.Post("/hook", [this](const httplib::Request &req, httplib::Response &res) {
            Step step;
            {
                std::lock_guard lk(mu_);
                Got g{Json::parse(req.body, nullptr, false), req.get_header_value("Idempotency-Key"),
                      req.get_header_value("X-Mirelune-Signature") == hmacHex(kSecret, req.body)};
                got_.push_back(g);
                if (!g.signed_) {
                    res.status = 401;
                    return;
                }
                if (!script_.empty()) {
                    step = script_.front();
                    script_.pop_front();
                } else {
                    // Once the script is used up, the answer is 200 with a messageId built from
                    // the request count: the third request gets "m3".
                    step.body = "{\"messageId\":\"m" + std::to_string(got_.size()) + "\"}";
                }
            }
            std::this_thread::sleep_for(step.delay);
            res.status = step.status;
            res.set_content(step.body, "application/json");
        });
        // Takes a free port on loopback and listens on its own thread. The wait for is_running
        // keeps the first request from arriving before the server accepts.
        port_ = srv_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { srv_.listen_after_bind(); });
        while (!srv_.is_running()) std::this_thread::sleep_for(1ms);
    }
    // stop() makes listen_after_bind return, so the join cannot hang.
    ~Receiver() {
        srv_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hook"; }
    // Also clears what was received, so each case counts only its own requests.
    void script(std::deque<Step> s) {
        std::lock_guard lk(mu_);
        script_ = std::move(s);
        got_.clear();
    }
    std::vector<Got> got() {
        std::lock_guard lk(mu_);
        return got_;
    }

private:
    httplib::Server srv_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mu_;
    std::deque<Step> script_;
    std::vector<Got> got_;
};

// SMS, voice and WeChat share one webhook with 3 tries, a 500 ms timeout and a 20 ms backoff. Only
// the channel name passed here differs.
std::shared_ptr<Gateways> webhook(const std::string &url) {
    WebhookSettings w;
    w.url = url;
    w.secret = kSecret;
    w.tries = 3;
    w.timeout = 500ms;
    w.backoff = 20ms;
    auto g = std::make_shared<Gateways>();
    g->sms = std::make_shared<WebhookChannel>(w, "SMS");
    g->voice = std::make_shared<WebhookChannel>(w, "VOICE");
    g->wechat = std::make_shared<WebhookChannel>(w, "WECHAT");
    return g;
}

// Signs up with the code the webhook carried.
std::string signUpThrough(TestServer &s, Receiver &hook, const std::string &phone) {
    // An empty script means default 200 answers. It also clears old requests, so the one request
    // seen is the code SMS.
    hook.script({});
    EXPECT_EQ(s.post("/api/auth/send-sms", Json{{"phoneNumber", phone}, {"purpose", "REGISTER"}}).status, 200);
    const auto got = hook.got();
    EXPECT_EQ(got.size(), 1u);
    // Returns "" when nothing arrived, and the caller's ASSERT_FALSE stops the test.
    if (got.empty()) return "";
    EXPECT_TRUE(got[0].signed_);
    EXPECT_EQ(got[0].body["purpose"], "VERIFICATION_CODE");
    EXPECT_EQ(got[0].body["recipient"], phone);
    // The code is taken from the payload's "code" field. It must also appear in the human-readable
    // text.
    const std::string code = got[0].body.value("code", "");
    EXPECT_NE(got[0].body["text"].get<std::string>().find(code), std::string::npos);
    auto r = s.post("/api/auth/register-with-sms",
                    Json{{"username", phone}, {"password", "secret123"}, {"phoneNumber", phone}, {"verificationCode", code}});
    EXPECT_EQ(r.status, 200) << r.body;
    return s.login(phone);
}

TEST(Delivery, WebhookCarriesEachChannelSigned) {
    Receiver hook;
    TestServer s(longTokens(), webhook(hook.url()));
    // A code the carrier refused is not reported as sent.
    hook.script({{400, "{\"error\":\"blocked\"}"}});
    const auto refused = s.post("/api/auth/send-sms", Json{{"phoneNumber", "13844440009"}, {"purpose", "REGISTER"}});
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.json["message"], "验证码发送失败，请稍后重试");
    EXPECT_EQ(hook.got().size(), 1u) << "a refusal is not retried";

    const std::string phone = "13844440002";
    const std::string token = signUpThrough(s, hook, phone);
    ASSERT_FALSE(token.empty());
    Json body = solarEvent("结婚纪念日", std::nullopt, 3, 2, "YEARLY");
    // The records and payloads below show that this config yields three sends: SMS, VOICE and
    // WECHAT, due at 20:00 one day before the March 2 event.
    body["reminderConfigs"] = Json::array({reminderConfig(1, "20:00", 1, 0, 1, 1)});
    auto created = s.post("/api/event/create", body, token);
    ASSERT_EQ(created.status, 200) << created.body;
    const int64_t eventId = created.json["id"];
    // Clears the sign-up SMS from the received list. Each send then gets the default 200 with a
    // messageId.
    hook.script({});
    s.clock().set(localEpoch(2030, 3, 1, 20, 0, 5));
    ASSERT_EQ(s.app().dispatchDue().deliveries, 3);

    std::set<std::string> channels, keys;
    for (const auto &g : hook.got()) {
        EXPECT_TRUE(g.signed_);
        const Json &b = g.body;
        channels.insert(b["channel"].get<std::string>());
        keys.insert(g.key);
        EXPECT_EQ(b["idempotencyKey"], g.key);
        EXPECT_EQ(b["purpose"], "REMINDER");
        EXPECT_EQ(b["recipient"], phone);
        EXPECT_EQ(b["text"], "【Mirelune】提醒：1天后是「结婚纪念日」。");
        EXPECT_EQ(b["eventId"], eventId);
        EXPECT_EQ(b["eventTitle"], "结婚纪念日");
        EXPECT_EQ(b["reminderConfigId"], created.json["reminderConfigs"][0]["id"]);
        EXPECT_EQ(b["fireAt"], "2030-03-01T20:00:00");
    }
    EXPECT_EQ(channels, (std::set<std::string>{"SMS", "VOICE", "WECHAT"}));
    // Three distinct keys: each channel's send has its own idempotency key.
    EXPECT_EQ(keys.size(), 3u) << "each send has a key of its own";

    std::map<std::string, Json> byType;
    for (const auto &r : s.get("/api/event/" + std::to_string(eventId) + "/reminder-records", token).json) byType[r["reminderType"]] = r;
    ASSERT_EQ(byType.size(), 3u);
    EXPECT_EQ(byType["SMS"]["status"], "SENT");
    EXPECT_EQ(byType["WECHAT"]["status"], "SENT");
    // A voice send that the gateway accepted is SUBMITTED, not SENT.
    EXPECT_EQ(byType["VOICE"]["status"], "SUBMITTED") << "a call's outcome comes later";
    EXPECT_EQ(byType["SMS"]["smsResult"].get<std::string>().rfind("{\"messageId\":\"m", 0), 0u) << byType["SMS"];
    EXPECT_EQ(byType["VOICE"]["voiceResult"].get<std::string>().rfind("{\"messageId\":\"m", 0), 0u);
    EXPECT_EQ(byType["WECHAT"]["wechatResult"].get<std::string>().rfind("{\"messageId\":\"m", 0), 0u);
}

struct HookRow {
    const char *name;
    std::deque<Receiver::Step> script;
    bool down;
    // `requests` is what the receiver must have seen in total. `result` must be the start of the
    // record's smsResult.
    size_t requests; // what the receiver saw
    std::string status, error;
    std::string result; // the start of the record's channel result
};

TEST(Delivery, WebhookRetriesOnlyWhatMayPass) {
    // A JSON line, a newline, then 2000 bytes. The record must keep the answer with the newline
    // turned into a space and the whole cut to at most 503 bytes.
    const std::string longAnswer = "{\"error\":\"号码无效\"}\n" + std::string(2000, 'x');
    const HookRow rows[] = {
        {"answers 200", {{200, "{\"messageId\":\"a1\"}"}}, false, 1, "SENT", "", "{\"messageId\":\"a1\"}"},
        {"500 then 200", {{500, "busy"}, {200, "{\"messageId\":\"b2\"}"}}, false, 2, "SENT", "", "{\"messageId\":\"b2\"}"},
        {"slow, timed out, then 200", {{200, "late", 2000ms}, {200, "{\"messageId\":\"c2\"}"}}, false, 2, "SENT", "",
         "{\"messageId\":\"c2\"}"},
        {"400 not retried", {{400, longAnswer}}, false, 1, "FAILED", "网关拒绝发送 (HTTP 400)", "{\"error\":\"号码无效\"} xxx"},
        {"500 every time", {{500, "down for maintenance"}, {502, "bad gateway"}, {503, "still down"}}, false, 3, "FAILED",
         "网关错误 (HTTP 503)，已尝试3次", "still down"},
        {"receiver down", {}, true, 0, "FAILED", "无法连接网关，已尝试3次", ""},
    };
    Receiver hook;
    // A second server points at a port nobody listens on. The code SMS cannot reach the receiver,
    // so its user is seeded directly instead of signing up through the webhook.
    const std::string downUrl = "http://127.0.0.1:" + std::to_string(closedPort()) + "/hook";
    TestServer s(longTokens(), webhook(hook.url()));
    TestServer down(longTokens(), webhook(downUrl));
    const std::string token = signUpThrough(s, hook, "13844440003");
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(seedDemo(down.app(), "13844440004", "demo1234"));
    const std::string downToken = down.login("13844440004", "demo1234");
    // Each row's event falls on its own day, from March 2 onward. Because the clock only moves
    // forward, each dispatchDue finds just that row's reminder.
    int day = 2;
    for (const HookRow &row : rows) {
        SCOPED_TRACE(row.name);
        TestServer &srv = row.down ? down : s;
        const std::string &tok = row.down ? downToken : token;
        Json body = solarEvent(row.name, 2030, 3, day);
        body["reminderConfigs"] = Json::array({reminderConfig(0, "09:00", 1, 0, 0, 0)});
        auto created = srv.post("/api/event/create", body, tok);
        ASSERT_EQ(created.status, 200) << created.body;
        // Set after the event is created. This also clears the requests from earlier rows.
        hook.script(row.script);
        srv.clock().set(localEpoch(2030, 3, day, 9, 0, 30));
        srv.app().dispatchDue();
        ++day;

        const auto got = hook.got();
        EXPECT_EQ(got.size(), row.requests);
        std::set<std::string> keys;
        for (const auto &g : got) keys.insert(g.key);
        if (!got.empty()) {
            // All tries of one send carry the Idempotency-Key of the first try.
            EXPECT_EQ(keys.size(), 1u) << "a retry carries the key of the first try";
        }
        const Json recs = srv.get("/api/event/" + std::to_string(created.json["id"].get<int64_t>()) + "/reminder-records", tok).json;
        ASSERT_EQ(recs.size(), 1u);
        const Json &r = recs[0];
        EXPECT_EQ(r["status"], row.status);
        if (row.error.empty()) {
            EXPECT_TRUE(r["errorMessage"].is_null()) << r;
        } else {
            EXPECT_EQ(r["errorMessage"], row.error);
        }
        // smsResult is a string even for the unreachable receiver. That row's expected prefix is
        // empty, so any string passes there.
        ASSERT_TRUE(r["smsResult"].is_string()) << r;
        const std::string result = r["smsResult"];
        EXPECT_EQ(result.rfind(row.result, 0), 0u) << result;
        EXPECT_LE(result.size(), 503u) << "the answer is cut short";
        EXPECT_EQ(result.find('\n'), std::string::npos);
    }
}

// Each row sets, in order: SMTP URL, password file, sender, webhook URL and secret file. Where
// apply throws invalid_argument, the message must name the option at fault.
TEST(Delivery, OptionsRefuseWhatCannotWork) {
    const std::string dir = tempDir();
    const std::string secret = dir + "/secret", shortSecret = dir + "/short", password = dir + "/password";
    // Each file ends in a newline. "short\n" must still be refused as under 16 bytes.
    std::ofstream(secret) << kSecret << "\n";
    std::ofstream(shortSecret) << "short\n";
    std::ofstream(password) << "s3cret pass\n";
    const struct {
        const char *name;
        DeliveryOptions o;
        std::string error; // empty: accepted
    } rows[] = {
        {"none: development gateways", {}, ""},
        {"smtps with a user", {"smtps://me@mail.example.com:465", password, "a@example.com", "", ""}, ""},
        {"password in the address", {"smtps://me:pw@mail.example.com", "", "a@example.com", "", ""}, "--smtp-password-file"},
        {"user without password", {"smtps://me@mail.example.com", "", "a@example.com", "", ""}, "--smtp-password-file"},
        {"no sender", {"smtps://mail.example.com", "", "", "", ""}, "--smtp-from"},
        {"sender with a header in it", {"smtps://mail.example.com", "", "a@example.com\r\nBcc: x@y", "", ""}, "--smtp-from"},
        {"not smtp", {"http://mail.example.com", "", "a@example.com", "", ""}, "smtps://"},
        {"webhook", {"", "", "", "https://hooks.example.com/send", secret}, ""},
        {"webhook without secret", {"", "", "", "https://hooks.example.com/send", ""}, "--webhook-secret-file"},
        {"short secret", {"", "", "", "https://hooks.example.com/send", shortSecret}, "16 bytes"},
        {"unreadable secret", {"", "", "", "https://hooks.example.com/send", dir + "/missing"}, "cannot read"},
        {"webhook not http", {"", "", "", "file:///etc/passwd", secret}, "https://"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh Gateways for each row, so one row's settings cannot carry over into the next.
        Gateways g;
        std::string error;
        try {
            row.o.apply(g);
        } catch (const std::invalid_argument &e) {
            error = e.what();
        }
        if (row.error.empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(row.error), std::string::npos) << error;
        }
        // "pw" is the password written into the URL of the "password in the address" row. No error
        // message may repeat it.
        EXPECT_EQ(error.find("pw"), std::string::npos) << "no password in a message";
    }
    std::filesystem::remove_all(dir);
}

} // namespace
