// The database behind the server: sessions PostgreSQL ends and storage SQLite cannot write are
// replaced by new connections once the database is back, and one SQLite file has one server.
#include "db.h"
#include "event_store.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <thread>

using namespace mirelune;
using namespace mirelune::test;

namespace {

bool onPostgres(TestServer &s) { return Connection::isPostgres(s.app().db().path()); }

// Ends every PostgreSQL session of this server (they carry its schema's name) and waits until
// their processes are gone, as a restart of the database does.
void endSessions(TestServer &s) {
    const std::string path = s.app().db().path();
    const std::string name = path.substr(path.find("application_name=") + 17);
    Connection admin(std::getenv("MIRELUNE_TEST_POSTGRES"));
    std::vector<pid_t> ended;
    auto st = admin.prepare("SELECT pid, pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name=?");
    st.bind(name);
    while (st.step()) ended.push_back(pid_t(st.i64(0)));
    for (pid_t pid : ended)
        for (int i = 0; i < 400 && !(kill(pid, 0) != 0 && errno == ESRCH); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

std::vector<std::string> titles(TestServer &s, const std::string &token) {
    auto page = s.get("/api/event/getActive/page?page=0&size=100", token);
    EXPECT_EQ(page.status, 200) << page.body;
    std::vector<std::string> out;
    for (const auto &e : page.json["content"]) out.push_back(e["title"]);
    return out;
}

} // namespace

// The server ends the sessions (a restart, an administrator): the pool's connections are found
// closed and made again, with their prepared statements, for reads and writes alike.
TEST(Database, EndedSessionsReplaced) {
    TestServer s;
    if (!onPostgres(s)) GTEST_SKIP() << "PostgreSQL sessions";
    const std::string token = s.signUp("13866670001");
    ASSERT_EQ(s.post("/api/event/create", solarEvent("断线之前", 2030, 4, 1), token).status, 200);

    struct Case {
        const char *name;
        std::function<Reply()> call;
    };
    const std::vector<Case> cases = {
        {"read", [&] { return s.get("/api/event/getActive/page?page=0&size=10", token); }},
        {"write", [&] { return s.post("/api/event/create", solarEvent("断线之后", 2030, 4, 2), token); }},
        {"sign-in", [&] { return s.post("/api/auth/login", Json{{"username", "13866670001"}, {"password", "secret123"}}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        endSessions(s);
        auto r = c.call();
        EXPECT_EQ(r.status, 200) << r.body;
    }
    EXPECT_EQ(titles(s, token), (std::vector<std::string>{"断线之前", "断线之后"}));

    // A connection in hand when its session ends fails as unavailable, is not pooled again, and
    // the next one works.
    {
        auto c = s.app().db().acquire();
        EventStore(*c).count(1);
        endSessions(s);
        EXPECT_THROW(EventStore(*c).count(1), DbUnavailable);
        EXPECT_TRUE(c->broken());
    }
    auto c = s.app().db().acquire();
    EXPECT_FALSE(c->broken());
    EXPECT_EQ(EventStore(*c).count(1), 2);
}

// SQLite cannot write (the disk is full; here: a file size limit): writes answer 503 and change
// nothing; once it can write again, the server serves as before, with nothing wedged.
TEST(Database, StorageFailureLeavesNothingWedged) {
    TestServer s;
    if (onPostgres(s)) GTEST_SKIP() << "SQLite storage";
    const std::string token = s.signUp("13866670002");
    ASSERT_EQ(s.post("/api/event/create", solarEvent("写满之前", 2030, 4, 1), token).status, 200);

    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = old;
    full.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    std::vector<Reply> refused;
    for (int i = 0; i < 3; ++i) refused.push_back(s.post("/api/event/create", solarEvent("写不进去", 2030, 4, 2), token));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    for (const auto &r : refused) {
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_EQ(r.json["message"], "服务暂时不可用，请稍后重试");
    }

    auto after = s.post("/api/event/create", solarEvent("写满之后", 2030, 4, 3), token);
    EXPECT_EQ(after.status, 200) << after.body;
    EXPECT_EQ(titles(s, token), (std::vector<std::string>{"写满之前", "写满之后"}));
    EXPECT_EQ(s.del("/api/event/delete/" + std::to_string(after.json["id"].get<int64_t>()), token).status, 200);
}

// A second server on the same SQLite file (by its data directory, or by naming the file) refuses
// to start and says why; once the first is gone, another starts.
TEST(Database, OneServerPerSqliteFile) {
    char tmpl[] = "/tmp/mirelune-lock-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    Config cfg;
    cfg.dataDir = dir + "/data";
    cfg.dispatchLoop = false;
    auto clock = std::make_shared<ManualClock>(startTime());
    auto sink = std::make_shared<LineSink>([](const std::string &) {});
    {
        App first(cfg, clock, Gateways::development(sink));
        Config byFile = cfg;
        byFile.dataDir = dir + "/other";
        byFile.dbPath = cfg.dataDir + "/mirelune.db";
        for (const Config &second : {cfg, byFile}) {
            try {
                App again(second, clock, Gateways::development(sink));
                ADD_FAILURE() << "a second server started on " << second.dataDir;
            } catch (const std::runtime_error &e) {
                EXPECT_NE(std::string(e.what()).find("another server already uses the database " + cfg.dataDir +
                                                     "/mirelune.db"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
    EXPECT_NO_THROW(App(cfg, clock, Gateways::development(sink)));
    std::filesystem::remove_all(dir);
}
