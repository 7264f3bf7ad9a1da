// The real binary: flags, printed addresses, demo seeding, the SMS code on standard output,
// and logs that hold no secrets.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

// The child gets the test's own environment through this POSIX global, passed to posix_spawn
// below.
extern char **environ;

namespace {

using Json = nlohmann::json;

// Reads the whole file at p; a file that cannot be opened yields an empty string. Used both to
// poll a running child's output and to read logs after it has exited.
std::string readFile(const std::string &p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Runs the server binary as a child with standard output and standard error sent to two files in
// the given directory. Tests therefore poll files instead of pipes and can still read the logs
// after exit. The child is reaped by stop or waitExit; otherwise the destructor kills it, so a
// failed ASSERT does not leave a server running.
class Process {
public:
    // Both files are truncated on open, so a second Process started in the same directory replaces
    // the first one's output. Tests that run two servers at once give the second its own
    // directory.
    Process(const std::vector<std::string> &args, const std::string &dir) : out_(dir + "/stdout"), err_(dir + "/stderr") {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char *> argv;
        // posix_spawn takes non-const char pointers. The strings in args outlive the call, and the
        // array ends with the null pointer that argv requires.
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        // argv[0] is used as the path to run, with no PATH search, so the binary must be named by
        // its path. If spawning fails, pid_ stays -1.
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Process() {
        // Only a child that was started and not yet reaped is killed, then waited for so it leaves
        // no zombie.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Waits (up to 20 s) until standard output matches; the server is ready by then.
    std::smatch waitFor(const std::regex &re) {
        std::smatch m;
        // 400 tries at 50 ms each give the 20 second limit.
        for (int i = 0; i < 400; ++i) {
            // The returned match points into out, so it stays valid only until the next waitFor on
            // this Process rereads the file. Callers take what they need from it first.
            out = readFile(out_);
            if (std::regex_search(out, m, re)) return m;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The failure does not stop the test; the empty match returned lets the caller's size
        // check end it.
        ADD_FAILURE() << "no match in output:\n" << out;
        return m;
    }
    void signal(int sig) { kill(pid_, sig); }
    int stop() {
        // The result is the exit status, or -1 when the child ended by a signal, so a server that
        // dies from SIGTERM instead of exiting shows as -1, not 0.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // Marks the child reaped so the destructor never signals a pid that may belong to another
        // process by then.
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // For runs that end by themselves.
    int waitExit() {
        int status = 0;
        // waitpid has no time limit here, so a child that keeps serving would hang the test.
        waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string stderrText() const { return readFile(err_); }
    // Holds standard output as last read by waitFor; stop and waitExit do not refresh it.
    std::string out;

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// Makes a fresh directory from the mkdtemp template and, when the test ends, removes it with
// everything inside, server data and logs included.
struct TempDir {
    TempDir() {
        char t[] = "/tmp/mirelune-bin-XXXXXX";
        // mkdtemp fills in the XXXXXX in place; the result is copied into path before the buffer
        // goes out of scope.
        path = mkdtemp(t);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

} // namespace

TEST(Binary, ServesSeedsAndKeepsSecretsOutOfLogs) {
    TempDir dir;
    // Ports given as 0 let the system pick free ports, and the binary prints the ones it got.
    Process p({MIRELUNE_SERVER_BINARY, "--data", dir.path + "/data", "--backend", "127.0.0.1:0", "--content",
               "127.0.0.1:0", "--seed-demo", "--demo-phone", "13800001111", "--demo-password", "demoPass99"},
              dir.path);
    // The ^ anchors to the start of output, so the backend and content lines must be the first
    // two, in this order. The match holds the whole text plus two ports, hence size 3.
    auto m = p.waitFor(std::regex("^backend: http://127\\.0\\.0\\.1:([0-9]+)\ncontent: http://127\\.0\\.0\\.1:([0-9]+)\n"));
    ASSERT_EQ(m.size(), 3u);
    // Ports are read before the next waitFor, which would reread out and leave m pointing at stale
    // text.
    const int backend = std::stoi(m[1]), content = std::stoi(m[2]);
    p.waitFor(std::regex("demo account created: phone 13800001111"));

    httplib::Client api("127.0.0.1", backend);
    auto login = api.Post("/api/auth/login", R"({"username":"13800001111","password":"demoPass99"})", "application/json");
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 200);
    const std::string token = Json::parse(login->body)["token"];
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    auto page = api.Get("/api/event/getActive/page?page=0&size=10&userId=1&showDailyData=false", auth);
    ASSERT_EQ(page->status, 200);
    Json pj = Json::parse(page->body);
    // The seeded data must hold at least 25 events, while size=10 caps this page at 10 entries.
    EXPECT_GE(pj["totalElements"].get<int>(), 25);
    EXPECT_EQ(pj["content"].size(), 10u);
    std::set<int> categories;
    bool lunar = false;
    // Four pages of ten cover the first 40 events. Across them the seed must use six distinct
    // categories and include at least one lunar event, detected by a lunarMonth key.
    for (int i = 0; i < 4; ++i) {
        Json pg = Json::parse(api.Get("/api/event/getActive/page?page=" + std::to_string(i) + "&size=10", auth)->body);
        for (const auto &e : pg["content"]) {
            categories.insert(e["category"].get<int>());
            lunar = lunar || e.contains("lunarMonth");
        }
    }
    EXPECT_EQ(categories.size(), 6u);
    EXPECT_TRUE(lunar);
    // Seeding also fills the SMS and voice usage records, so both first pages report a nonzero
    // total.
    EXPECT_GT(Json::parse(api.Get("/api/usage/sms?page=0&size=10", auth)->body)["totalElements"].get<int>(), 0);
    EXPECT_GT(Json::parse(api.Get("/api/usage/voice?page=0&size=10", auth)->body)["totalElements"].get<int>(), 0);

    // The content listener answers on its own port without a token; a code of 0 in the body marks
    // success.
    httplib::Client site("127.0.0.1", content);
    auto terms = site.Get("/api/index?id=1");
    ASSERT_TRUE(terms);
    EXPECT_EQ(Json::parse(terms->body)["code"], 0);

    // A phone with no account asks for a registration code, which the development gateway prints
    // to standard output.
    auto sms = api.Post("/api/auth/send-sms", R"({"phoneNumber":"13900002222","purpose":"REGISTER"})", "application/json");
    ASSERT_EQ(sms->status, 200);
    auto cm = p.waitFor(std::regex("\\[sms-dev\\] phone=13900002222 code=([0-9]{6})\n"));
    // Copied at once, since any later waitFor would leave cm pointing at stale text.
    const std::string code = cm[1];
    auto reg = api.Post("/api/auth/register-with-sms",
                        R"({"username":"13900002222","password":"newUser123","phoneNumber":"13900002222","verificationCode":")" + code + "\"}",
                        "application/json");
    EXPECT_EQ(reg->status, 200) << reg->body;

    // Exit status 0 after SIGTERM is the normal stop.
    EXPECT_EQ(p.stop(), 0);
    const std::string err = p.stderrText();
    // Request paths are logged to standard error, yet neither password, the SMS code nor the token
    // may appear there.
    EXPECT_NE(err.find("/api/auth/login"), std::string::npos) << "requests are logged";
    for (const std::string &secret : {std::string("demoPass99"), std::string("newUser123"), code, token})
        EXPECT_EQ(err.find(secret), std::string::npos) << "stderr holds a secret";
    // The code appears once on stdout, in the gateway's line only.
    EXPECT_EQ(p.out.find(code), p.out.rfind(code));
    // A restart keeps the data and the signing key: the old token still works.
    Process again({MIRELUNE_SERVER_BINARY, "--data", dir.path + "/data", "--backend", "127.0.0.1:0", "--content",
                   "127.0.0.1:0"},
                  dir.path);
    // The restarted server shares the directory, so its output files replace the first server's,
    // which is why stderr was read before it started. It runs without seeding flags, so only the
    // stored data can make the old Authorization header pass with 200.
    auto m2 = again.waitFor(std::regex("^backend: http://127\\.0\\.0\\.1:([0-9]+)\n"));
    httplib::Client api2("127.0.0.1", std::stoi(m2[1]));
    auto me = api2.Get("/api/auth/me", auth);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 200);
    EXPECT_EQ(again.stop(), 0);
}

// Each case must end the binary by itself: 0 for --help and 2 for missing or refused options.
// waitExit has no timeout, so a case that started serving would hang here.
TEST(Binary, FlagErrors) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0},
        {{}, 2},
        {{"--data", dir.path, "--backend", "nohost"}, 2},
        {{"--data", dir.path, "--bogus"}, 2},
        {{"--data", dir.path, "--webhook-url", "https://hooks.example.com/send"}, 2},
        {{"--data", dir.path, "--smtp", "smtps://me:pw@mail.example.com", "--smtp-from", "a@example.com"}, 2},
        {{"--data", dir.path, "--metrics", "nohost"}, 2},
        {{"--data", dir.path, "--shutdown-grace", "-1"}, 2},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{MIRELUNE_SERVER_BINARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // All cases share one directory, and each run truncates the previous run's output files.
        Process p(args, dir.path);
        EXPECT_EQ(p.waitExit(), c.exitCode);
    }
}

TEST(Binary, StopsPromptlyAndLogsPathsEncoded) {
    TempDir dir;
    Process p({MIRELUNE_SERVER_BINARY, "--data", dir.path + "/data", "--backend", "127.0.0.1:0", "--content",
               "127.0.0.1:0", "--no-dispatch"},
              dir.path);
    auto m = p.waitFor(std::regex("^backend: http://127\\.0\\.0\\.1:([0-9]+)\n"));
    // Size 2: the whole match plus the backend port.
    ASSERT_EQ(m.size(), 2u);
    // A kept-alive client stays connected while the server is told to stop.
    httplib::Client api("127.0.0.1", std::stoi(m[1]));
    // The connection stays open after the request, so the stop below must cope with an idle
    // kept-alive client.
    api.set_keep_alive(true);
    // The percent-encoded line feed and spaces would, if decoded into the log, start a new line
    // reading backend GET /forged 200.
    auto r = api.Get("/api/x%0Abackend%20GET%20/forged%20200");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    // stop must finish within one second even with the kept-alive connection still open.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.stop(), 0);
    // Before, the stop waited for every kept-alive connection to time out (5 s).
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    const std::string err = p.stderrText();
    // The log keeps the path exactly as sent, still encoded, followed by the 404 status.
    EXPECT_NE(err.find("backend GET /api/x%0Abackend%20GET%20/forged%20200 404\n"), std::string::npos) << err;
    // No log line may begin with the text smuggled in the path.
    EXPECT_EQ(err.find("\nbackend GET /forged"), std::string::npos) << "a path forged a log line:\n" << err;
}

// The method is the client's own bytes too: an escape or a line break in it reaches the log encoded.
TEST(Binary, LogsMethodsEncoded) {
    TempDir dir;
    Process p({MIRELUNE_SERVER_BINARY, "--data", dir.path + "/data", "--backend", "127.0.0.1:0", "--content",
               "127.0.0.1:0", "--no-dispatch"},
              dir.path);
    auto m = p.waitFor(std::regex("^backend: http://127\\.0\\.0\\.1:([0-9]+)\n"));
    ASSERT_EQ(m.size(), 2u);
    // One method carries an escape sequence, one a carriage return and one a percent sign.
    const std::vector<std::string> methods = {"G\x1b[2JET", "GET\rbackend", "P%OST"};
    for (const auto &method : methods) {
        // A raw socket sends the request line byte for byte, whatever the method holds.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // m is still valid here because nothing has called waitFor since.
        addr.sin_port = htons(uint16_t(std::stoi(m[1])));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        // A method the server does not know is refused at its request line; the log names it all the same.
        const std::string line = method + " /api/auth/me HTTP/1.1\r\n\r\n";
        ASSERT_EQ(send(fd, line.data(), line.size(), 0), ssize_t(line.size()));
        // Closing the write side ends the request. Reading until the server closes makes each
        // request finish, and be logged, before the next one and before stop.
        shutdown(fd, SHUT_WR);
        char buf[4096];
        while (recv(fd, buf, sizeof buf, 0) > 0) {}
        close(fd);
    }
    EXPECT_EQ(p.stop(), 0);
    const std::string err = p.stderrText();
    // The escape byte must appear as %1B and the carriage return as %0D. The percent sign itself
    // becomes %25, so a sequence sent literally cannot pass for an encoded byte.
    for (const char *logged : {"backend G%1B[2JET ", "backend GET%0Dbackend ", "backend P%25OST "})
        EXPECT_NE(err.find(logged), std::string::npos) << logged << " not in:\n" << err;
    // No raw escape or carriage return may reach the log at all.
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
}

// A second server on the data directory of a running one refuses to start, and says why.
TEST(Binary, SecondServerOnOneDataDirectoryRefused) {
    TempDir dir;
    // Both servers get identical arguments, so they differ only in the directory their output goes
    // to.
    const std::vector<std::string> args = {MIRELUNE_SERVER_BINARY, "--data", dir.path + "/data", "--backend",
                                           "127.0.0.1:0", "--content", "127.0.0.1:0", "--no-dispatch"};
    Process first(args, dir.path);
    // Waiting for the address line means the first server is up before the second starts.
    first.waitFor(std::regex("^backend: "));
    std::filesystem::create_directory(dir.path + "/second");
    // Its own directory keeps its output files from truncating the first server's.
    Process second(args, dir.path + "/second");
    // Exit status 1 here, unlike the 2 used for flag mistakes; the message names the database file
    // inside the data directory.
    EXPECT_EQ(second.waitExit(), 1);
    EXPECT_NE(second.stderrText().find("mirelune-server: another server already uses the database " + dir.path +
                                       "/data/mirelune.db"),
              std::string::npos)
        << second.stderrText();
    // The first server is unaffected and still stops normally.
    EXPECT_EQ(first.stop(), 0);
}

// The settings file: "key = value" lines read as the long options they name, the command line
// over them, and a mistake named with its file and line.
struct SettingsCase {
    // Becomes the generated test's name, so each must be unique and a valid identifier.
    std::string name;
    std::string file; // "@DIR@" is the test's directory
    std::vector<std::string> args; // after "--config FILE"
    int exitCode;
    std::string output; // expected in standard output, or in standard error when exitCode != 0
};

// Runs the one test body below once for each SettingsCase in the instantiation.
class SettingsFile : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFile, ReadsOptionsAndNamesMistakes) {
    const SettingsCase &c = GetParam();
    TempDir dir;
    const std::string path = dir.path + "/server.conf";
    {
        // @DIR@ becomes this run's temporary directory, in the file text and in each extra
        // argument.
        std::string text = std::regex_replace(c.file, std::regex("@DIR@"), dir.path);
        // The temporary stream is flushed and closed at the end of this statement, before the
        // binary reads the file.
        std::ofstream(path) << text;
    }
    std::vector<std::string> args{MIRELUNE_SERVER_BINARY, "--config", path};
    for (const auto &a : c.args) args.push_back(std::regex_replace(a, std::regex("@DIR@"), dir.path));
    Process p(args, dir.path);
    EXPECT_EQ(p.waitExit(), c.exitCode) << p.stderrText();
    // @FILE@ stands for the settings file path, which mistake messages print before the line
    // number.
    const std::string shown = std::regex_replace(c.output, std::regex("@FILE@"), path);
    // A successful run is read from its stdout file directly, since no waitFor filled out.
    const std::string where = c.exitCode == 0 ? readFile(dir.path + "/stdout") : p.stderrText();
    EXPECT_NE(where.find(shown), std::string::npos) << "\"" << shown << "\" not in:\n" << where;
}

// Covers a comment line, a blank line, a CRLF ending, leading and trailing spaces around a
// key=value pair with no spaces at the equals sign, a bare key as a flag, and true and yes as
// on-values. The cases using it wait for the binary to exit 0 by itself.
const std::string kSeedOnly = "# the demo account only\n"
                              "data = @DIR@/data\n"
                              "\n"
                              "backend = 127.0.0.1:0\r\n"
                              "   content=127.0.0.1:0   \n"
                              "no-dispatch\n"
                              "seed-demo = true\n"
                              "seed-only = yes\n"
                              "demo-phone = 13800001111\n"
                              "demo-password = demoPass99\n";

// The name lambda gives each instance its case name. CommandLineWins and
// AttachedValueOnCommandLine show that arguments after --config override the file, both spaced and
// in --name=value form.
INSTANTIATE_TEST_SUITE_P(
    Binary, SettingsFile,
    ::testing::Values(
        SettingsCase{"FileAlone", kSeedOnly, {}, 0, "demo account created: phone 13800001111"},
        SettingsCase{"CommandLineWins", kSeedOnly, {"--demo-phone", "13800002222"}, 0, "demo account created: phone 13800002222"},
        SettingsCase{"AttachedValueOnCommandLine", kSeedOnly, {"--demo-phone=13800003333"}, 0, "phone 13800003333"},
        SettingsCase{"UnknownKey", "data = @DIR@\nbogus = 1\n", {}, 2, "@FILE@:2: unknown option --bogus"},
        SettingsCase{"KeyWithoutItsValue", "backend\n", {"--data", "@DIR@"}, 2, "@FILE@:1: --backend needs a value"},
        SettingsCase{"BadNumber", "# x\nthreads = many\n", {}, 2, "@FILE@:2: --threads: bad number many"},
        SettingsCase{"FlagNeitherOnNorOff", "no-dispatch = maybe\n", {}, 2, "@FILE@:1: --no-dispatch: maybe is neither true nor false"},
        SettingsCase{"NotAKey", "data: /var/lib/mirelune\n", {}, 2, "@FILE@:1: expected \"key = value\""},
        SettingsCase{"DashedKey", "--data = /tmp\n", {}, 2, "@FILE@:1: expected \"key = value\""},
        SettingsCase{"NoNesting", "config = /etc/other.conf\n", {}, 2, "@FILE@:1: a settings file cannot name another"},
        SettingsCase{"NamedTwice", "", {"--config", "@DIR@/server.conf"}, 2, "--config given twice"}),
    [](const ::testing::TestParamInfo<SettingsCase> &info) { return info.param.name; });

// A missing settings file is a usage error with exit 2, and the message ends with the system's
// error text for the failed open.
TEST(Binary, SettingsFileMissing) {
    TempDir dir;
    Process p({MIRELUNE_SERVER_BINARY, "--config", dir.path + "/absent.conf"}, dir.path);
    EXPECT_EQ(p.waitExit(), 2);
    EXPECT_NE(p.stderrText().find("cannot read " + dir.path + "/absent.conf: No such file or directory"), std::string::npos)
        << p.stderrText();
}

// SIGTERM while a request waits for the database (the test holds SQLite's write lock): the server
// stops accepting at once, answers the request once the lock is given back and exits 0, or, when
// the lock outlasts --shutdown-grace, exits 0 at the limit and says what it cut off; a second
// signal ends the wait at once with status 1.
TEST(Binary, SigtermFinishesTheRequestInFlightThenExitsZero) {
    // answered says whether the held request gets a reply; twice says whether a second signal
    // follows the first.
    struct Case {
        const char *name;
        const char *grace;
        bool answered;
        bool twice = false;
    };
    // With grace 10 and the lock released, the request gets a reply. With grace 1 and the lock
    // held past the limit, it gets none. With grace 60 and SIGINT sent as well, the second signal
    // must end the wait long before the limit.
    for (const Case &c : {Case{"within the limit", "10", true}, Case{"past the limit", "1", false},
                          Case{"a second signal", "60", false, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Process p({MIRELUNE_SERVER_BINARY, "--data", dir.path + "/data", "--backend", "127.0.0.1:0", "--content",
                   "127.0.0.1:0", "--metrics", "127.0.0.1:0", "--seed-demo", "--shutdown-grace", c.grace},
                  dir.path);
        // (?:.*\n) allows exactly one line, the content address, between the backend and metrics
        // lines.
        auto m = p.waitFor(std::regex("backend: http://127\\.0\\.0\\.1:([0-9]+)\n(?:.*\n)metrics: http://127\\.0\\.0\\.1:([0-9]+)\n"));
        ASSERT_EQ(m.size(), 3u);
        const int backend = std::stoi(m[1]), metrics = std::stoi(m[2]);
        p.waitFor(std::regex("demo account created"));
        httplib::Client api("127.0.0.1", backend);
        // These are the seeded account's credentials when no --demo-phone or --demo-password is
        // given.
        auto login = api.Post("/api/auth/login", R"({"username":"13800138000","password":"demo1234"})", "application/json");
        ASSERT_TRUE(login);
        ASSERT_EQ(login->status, 200);
        const httplib::Headers auth{{"Authorization", "Bearer " + Json::parse(login->body)["token"].get<std::string>()}};

        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path + "/data/mirelune.db").c_str(), &db), SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's write lock in the test's own connection and keeps it, so
        // the server's insert below has to wait.
        ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The create runs on another thread because it blocks on the lock. Its 30 second read
        // timeout lets the client wait past every grace period used here.
        auto created = std::async(std::launch::async, [&] {
            httplib::Client writer("127.0.0.1", backend);
            writer.set_read_timeout(30);
            return writer.Post("/api/event/create", auth,
                               R"({"title":"停机之前","category":1,"solarYear":2031,"solarMonth":5,"solarDay":1,)"
                               R"("repeatType":"NONE","repeatInterval":0,"status":"ACTIVE","reminderConfigs":[],"customDataList":[]})",
                               "application/json");
        });
        // The scrape names the request a worker is on.
        httplib::Client scraper("127.0.0.1", metrics);
        bool inFlight = false;
        // Polls the metrics page, up to 400 times at 25 ms, until the backend reports one request
        // in progress, so the signal cannot arrive before the request is being handled.
        for (int i = 0; i < 400 && !inFlight; ++i) {
            auto r = scraper.Get("/metrics");
            inFlight = r && r->body.find("mirelune_http_requests_in_progress{listener=\"backend\"} 1\n") != std::string::npos;
            if (!inFlight) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_TRUE(inFlight);
        p.signal(SIGTERM);
        // Waits for the stopping notice in standard error so the connection attempt below comes
        // after the listener has closed.
        for (int i = 0; i < 400 && p.stderrText().find("stopping") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        httplib::Client late("127.0.0.1", backend);
        // A falsy result means no connection or no answer.
        EXPECT_FALSE(late.Get("/healthz")) << "a stopping server accepts no new connection";

        if (c.twice) p.signal(SIGINT);
        // When a reply is expected, the lock is released before waiting for exit so the insert
        // finishes within the grace period. Otherwise it is held until the server has exited and
        // released only afterwards, so the test's own connection can run the query below.
        if (c.answered) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_EQ(p.waitExit(), c.twice ? 1 : 0);
        if (!c.answered) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The future yields a falsy result when the connection ended without a response.
        auto answer = created.get();
        EXPECT_EQ(bool(answer), c.answered);
        if (answer) EXPECT_EQ(answer->status, 200) << answer->body;
        sqlite3_stmt *st = nullptr;
        // Counts the held request's event, present only when it was answered, and reminder configs
        // still carrying claimed_by, which must be zero however the server stopped.
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT (SELECT COUNT(*) FROM events WHERE title='停机之前'), "
                                         "(SELECT COUNT(*) FROM reminder_configs WHERE claimed_by IS NOT NULL)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), c.answered ? 1 : 0);
        EXPECT_EQ(sqlite3_column_int(st, 1), 0) << "claims left behind";
        sqlite3_finalize(st);
        sqlite3_close(db);
        const std::string err = p.stderrText();
        // Each way of ending leaves its own line in standard error.
        EXPECT_NE(err.find(c.twice ? "stopped at once: second signal" : c.answered ? "\nstopped\n" : "cut off"), std::string::npos)
            << err;
    }
}

// --access-log-json: one JSON object a line with the route pattern, the path encoded as in the
// text log, and never the query string (codes, phone numbers).
TEST(Binary, AccessLogJson) {
    TempDir dir;
    Process p({MIRELUNE_SERVER_BINARY, "--data", dir.path + "/data", "--backend", "127.0.0.1:0", "--content",
               "127.0.0.1:0", "--no-dispatch", "--access-log-json"},
              dir.path);
    // Size 2: the whole match plus the backend port.
    auto m = p.waitFor(std::regex("^backend: http://127\\.0\\.0\\.1:([0-9]+)\n"));
    ASSERT_EQ(m.size(), 2u);
    httplib::Client api("127.0.0.1", std::stoi(m[1]));
    // Sent without a token, so this route answers 401; the query value must appear nowhere in the
    // log.
    ASSERT_TRUE(api.Get("/api/event/get/42?code=493817"));
    // The encoded line feed and JSON text in the path must neither split a JSON line nor add one.
    ASSERT_TRUE(api.Get("/api/x%0A{\"forged\":1}"));
    ASSERT_TRUE(api.Get("/healthz"));
    EXPECT_EQ(p.stop(), 0);
    const std::string err = p.stderrText();
    EXPECT_EQ(err.find("493817"), std::string::npos) << err;
    std::vector<Json> lines;
    std::istringstream in(err);
    // Only lines starting with '{' are JSON log lines; any other line in standard error is
    // skipped.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') {
            // Parsing without exceptions returns a discarded value on bad input, which the ASSERT
            // reports together with the line.
            Json j = Json::parse(line, nullptr, false);
            ASSERT_FALSE(j.is_discarded()) << line;
            lines.push_back(j);
        }
    // Exactly one JSON line for each of the three requests.
    ASSERT_EQ(lines.size(), 3u) << err;
    struct Want {
        const char *path, *route;
        int status;
    };
    // route is the matched pattern, with {id} in place of the number, or unmatched when no route
    // fits.
    const Want want[] = {{"/api/event/get/42", "/api/event/get/{id}", 401},
                         {"/api/x%0A{\"forged\":1}", "unmatched", 404},
                         {"/healthz", "/healthz", 200}};
    // A line is written once its answer is: requests on separate connections may log in either order.
    for (const Want &w : want) {
        SCOPED_TRACE(w.path);
        // Lines are found by path since their order is not fixed.
        auto it = std::find_if(lines.begin(), lines.end(), [&](const Json &j) { return j["path"] == w.path; });
        ASSERT_NE(it, lines.end());
        const Json &line = *it;
        EXPECT_EQ(line["listener"], "backend");
        EXPECT_EQ(line["method"], "GET");
        EXPECT_EQ(line["route"], w.route);
        EXPECT_EQ(line["status"], w.status);
        EXPECT_TRUE(line["ms"].is_number());
        // Time must be UTC in ISO 8601 form with milliseconds and a Z suffix.
        EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(),
                                     std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z")));
    }
}
