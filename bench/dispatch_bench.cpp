// Reminder dispatch against the real executable, on SQLite and on PostgreSQL (--pg, an address whose
// database may be emptied). A backlog of due reminders over 4 channels (plus a tenth as many not
// due) is written straight into the store; the server starts on it and the run ends when every
// delivery is recorded. Rows:
//   - the one-transaction floor: the same updates and records written in one transaction;
//   - one instance with the development gateways, as a ratio to that floor;
//   - one instance with gateways that take 200 ms per send;
//   - two instances sharing the backlog on PostgreSQL, each gateway kind.
// The plans of the dispatcher's two reads on the full tables are printed first.
// Usage: mirelune_dispatch_bench [--reminders 100000] [--slow-reminders 10000] [--pg ADDRESS]
//                                [--server SERVER] [--parts dev,slow,two]
#include "db.h"
#include "dispatch_store.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The process environment, passed unchanged to each spawned server.
extern char **environ;

namespace {

using Clk = std::chrono::steady_clock;
using mirelune::Connection;

// Converts a steady-clock duration to fractional seconds.
double seconds(Clk::duration d) { return std::chrono::duration<double>(d).count(); }

// Returns the whole file as a string; a file that cannot be opened yields an empty string.
std::string readFile(const std::string &p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Wall-clock seconds since the epoch, the unit in which next_fire_at and the timestamps are
// written.
int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A fresh store: a SQLite file in `dir`, or the PostgreSQL database emptied.
std::string freshStore(const std::string &pg, const std::string &dir) {
    // An empty pg selects SQLite: the directory is deleted and recreated so each run starts
    // without a database file, and the file path inside it is returned.
    if (pg.empty()) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir + "/mirelune.db";
    }
    Connection admin(pg);
    // Dropping the public schema with CASCADE removes every table, so the next Database opened on
    // this address starts empty.
    admin.execScript("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
    return pg;
}

// `due` reminders due a minute ago over 1,000 users, each on all four channels, and a tenth as many
// set for next year.
void seedBacklog(const std::string &target, int due) {
    mirelune::Database db(target); // the schema
    auto c = db.acquire();
    const int64_t now = unixNow();
    mirelune::Tx tx(*c);
    // Phones run from 13910000000 to 13910000999, for example u=5 gives 13910000005. Each phone
    // also serves as the username and the start of the email.
    const int users = 1000;
    for (int u = 0; u < users; ++u) {
        const std::string phone = "139" + std::to_string(10000000 + u);
        c->prepare("INSERT INTO users(username, phone, email, password_hash, created_at, updated_at) VALUES(?,?,?,?,?,?)")
            .bind(phone).bind(phone).bind(phone + "@example.com").bind("x").bind(now).bind(now).exec();
    }
    // With due=100000 this makes 110000 events. Those with i below due fire a minute ago; the rest
    // fire 300 days ahead and are not due.
    const int total = due + due / 10;
    for (int i = 0; i < total; ++i) {
        int64_t eventId = 0;
        {
            auto s = c->prepare("INSERT INTO events(user_id, title, category, tag, lunar, year, month, day, repeat_type, "
                                "repeat_interval, status, is_daily, sort_key, created_at, updated_at) "
                                "VALUES(?,?,1,'',0,NULL,3,1,'YEARLY',0,'ACTIVE',0,?,?,?) RETURNING id");
            // User ids i%users+1 assume ids 1 to 1000 from the fresh inserts above. The sort key
            // is i.
            s.bind(int64_t(i % users + 1)).bind("提醒" + std::to_string(i)).bind(int64_t(i)).bind(now).bind(now);
            // The RETURNING row is read with step before exec, and its id links the reminder
            // config written next.
            s.step();
            eventId = s.i64(0);
            s.exec();
        }
        const int64_t fireAt = i < due ? now - 60 : now + 300 * 86400;
        // The four send flags for sms, email, voice and wechat are 1 and send_app is 0, which
        // gives the four channels per reminder.
        c->prepare("INSERT INTO reminder_configs(event_id, days, time, ord, send_sms, send_email, send_voice, "
                   "send_wechat, send_app, next_fire_at) VALUES(?,0,'09:00',1,1,1,1,1,0,?)")
            .bind(eventId).bind(fireAt).exec();
    }
    tx.commit();
    // Refreshes planner statistics so the plans printed next reflect the seeded row counts. On
    // PostgreSQL only the three relevant tables are analyzed.
    if (!c->postgres()) c->execScript("ANALYZE");
    else c->execScript("ANALYZE reminder_configs; ANALYZE events; ANALYZE users");
}

// What dispatch writes for the backlog, in one transaction: the next firing of each reminder, its
// four delivery records and its two usage records.
double floorSeconds(const std::string &target) {
    mirelune::Database db(target);
    auto c = db.acquire();
    const int64_t now = unixNow();
    std::vector<std::pair<int64_t, int64_t>> rows; // config, event
    {
        // The due rows are read before t0, so only the writes are timed.
        auto s = c->prepare("SELECT rc.id, rc.event_id FROM reminder_configs rc WHERE next_fire_at<=?");
        s.bind(now);
        while (s.step()) rows.emplace_back(s.i64(0), s.i64(1));
    }
    const auto t0 = Clk::now();
    mirelune::Tx tx(*c);
    for (const auto &[config, event] : rows) {
        c->prepare("UPDATE reminder_configs SET next_fire_at=? WHERE id=?").bind(now + 365 * 86400).bind(config).exec();
        // Each reminder gets one update, four delivery records, and two usage records (SMS and
        // VOICE only): seven writes. For 100000 due reminders that is 700000 writes in one commit.
        for (const char *ch : {"SMS", "VOICE", "EMAIL", "WECHAT"}) {
            auto s = c->prepare("INSERT INTO reminder_records(user_id, event_id, event_title, reminder_at, channel, status, "
                                "config_id, days, time, ord, result, error_message, summary, created_at, updated_at) "
                                "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING id");
            // Every value is a constant except event and config, the ids returned by the read.
            s.bind(int64_t(1)).bind(event).bind("提醒").bind(now).bind(ch).bind("SENT").bind(config).bind(0)
                .bind("09:00").bind(1).bind("ok").bindNull().bind("发送成功").bind(now).bind(now);
            s.step();
            const int64_t record = s.i64(0);
            s.exec();
            if (std::string(ch) == "SMS" || std::string(ch) == "VOICE")
                c->prepare("INSERT INTO usage_records(user_id, type, phone, event_id, reminder_record_id, event_title, "
                           "status, error_message, created_at) VALUES(?,?,?,?,?,?,?,?,?)")
                    .bind(int64_t(1)).bind(ch).bind("13900000000").bind(event).bind(record).bind("提醒").bind("SENT")
                    .bindNull().bind(now).exec();
        }
    }
    tx.commit();
    return seconds(Clk::now() - t0);
}

// Each "?" in the dispatcher's SQL is replaced by a literal (now for the due read, 'x' for the
// claimed read) so EXPLAIN runs without bindings. SQLite's EXPLAIN QUERY PLAN puts the detail text
// in column 3; PostgreSQL's EXPLAIN puts its plan line in column 0.
void printPlans(const std::string &target) {
    mirelune::Database db(target);
    auto c = db.acquire();
    const struct {
        const char *name;
        std::string sql;
    } reads[] = {
        {"due", std::regex_replace(mirelune::DispatchStore::kDueSql, std::regex("\\?"), std::to_string(unixNow()))},
        {"claimed", std::regex_replace(mirelune::DispatchStore::kClaimedSql, std::regex("\\?"), "'x'")},
    };
    for (const auto &r : reads) {
        auto s = c->prepare((c->postgres() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + r.sql);
        std::printf("  plan of the %s read:\n", r.name);
        while (s.step()) std::printf("    %s\n", s.text(c->postgres() ? 0 : 3).c_str());
    }
}

// One server executable dispatching on `target`.
class Instance {
public:
    // Spawns the server with stdout and stderr sent to files in dir, both listeners on port 0, a
    // dispatch interval of 30, and a development send delay of delayMs. If the spawn fails, pid_
    // stays -1 and the destructor signals nothing.
    Instance(const std::string &binary, const std::string &target, const std::string &dir, int delayMs) {
        std::filesystem::create_directories(dir);
        out_ = dir + "/stdout";
        std::vector<std::string> args{binary, "--data", dir, "--db", target, "--backend", "127.0.0.1:0",
                                      "--content", "127.0.0.1:0", "--dispatch-interval", "30",
                                      "--dev-send-delay", std::to_string(delayMs)};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, binary.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    // CPU seconds so far (user + system).
    double cpu() const {
        std::istringstream in(readFile("/proc/" + std::to_string(pid_) + "/stat"));
        std::string field;
        double ticks = 0;
        for (int i = 1; in >> field && i <= 15; ++i)
            if (i == 14 || i == 15) ticks += std::stod(field);
        return ticks / double(sysconf(_SC_CLK_TCK));
    }
    // Reminder sends this instance made (the development gateways' lines).
    long sends() const {
        const std::string out = readFile(out_);
        long n = 0;
        // Counts occurrences of " reminder=" in the instance's stdout; ++at steps past each hit so
        // the search moves on.
        for (size_t at = 0; (at = out.find(" reminder=", at)) != std::string::npos; ++at) ++n;
        return n;
    }
    // SIGTERM, then waitpid reaps the child so no zombie remains.
    ~Instance() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    std::string out_;
};

// wall: seconds from the first spawn to completion; cpu: summed over instances; sends: one entry
// per instance.
struct Run {
    double wall = 0, cpu = 0;
    std::vector<long> sends;
};

// Starts `instances` servers on the seeded store and waits until every delivery is recorded.
Run dispatchRun(const std::string &binary, const std::string &target, const std::string &dir, int due, int delayMs,
                int instances) {
    Run r;
    // t0 is taken before spawning, so server startup counts toward wall time.
    const auto t0 = Clk::now();
    std::vector<std::unique_ptr<Instance>> servers;
    for (int i = 0; i < instances; ++i)
        servers.push_back(std::make_unique<Instance>(binary, target, dir + "/i" + std::to_string(i), delayMs));
    // A separate connection that polls the record count.
    Connection watch(target);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto s = watch.prepare("SELECT COUNT(*) FROM reminder_records");
        s.step();
        const int64_t n = s.i64(0);
        s.exec();
        // Done once the records reach due*4, four channels per due reminder. After an hour the
        // loop stops regardless, and wall then reads about 3600 s.
        if (n >= int64_t(due) * 4) break;
        if (seconds(Clk::now() - t0) > 3600) break;
    }
    r.wall = seconds(Clk::now() - t0);
    // CPU and sends are read here, while the servers are still running; the unique_ptrs stop them
    // when r is returned.
    for (auto &s : servers) {
        r.cpu += s->cpu();
        r.sends.push_back(s->sends());
    }
    return r;
}

void row(const char *label, const Run &r, double floor, int due) {
    std::string split;
    // Sends per instance divided by 4 give reminders, joined with " + ". For example, 200000 and
    // 200000 sends print "50000 + 50000".
    for (long s : r.sends) split += (split.empty() ? "" : " + ") + std::to_string(s / 4);
    char ratio[32] = "";
    // The slow rows pass a floor of 0, so their ratio column stays blank.
    if (floor > 0) std::snprintf(ratio, sizeof ratio, "%.1fx floor", r.wall / floor);
    // Cores is CPU over wall time: 30 s of CPU in 10 s of wall time prints 3.00 cores.
    std::printf("  %-40s %8.2f s %8.0f/s %12s %6.2f cores  reminders sent: %s\n", label, r.wall, due / r.wall, ratio,
                r.cpu / r.wall, split.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    int due = 100000, slowDue = 10000;
    std::string binary = MIRELUNE_SERVER_BINARY, pg, parts = "dev,slow,two";
    // Options are read in pairs; unknown flags and a final flag without a value are ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--reminders") due = std::atoi(v.c_str());
        else if (a == "--slow-reminders") slowDue = std::atoi(v.c_str());
        else if (a == "--pg") pg = v;
        else if (a == "--server") binary = v;
        else if (a == "--parts") parts = v;
    }
    // With SIGPIPE ignored, a write to a closed pipe or socket returns an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    // This is a substring test. parts="slow,two" runs only the slow rows, with one and two
    // instances. "two" adds rows only within dev or slow.
    const auto part = [&](const char *p) { return parts.find(p) != std::string::npos; };
    // mkdtemp replaces XXXXXX in place with a unique directory name.
    char tmpl[] = "/tmp/mirelune-dispatch-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::printf("machine: %u cores; load average at start: %s", std::thread::hardware_concurrency(),
                readFile("/proc/loadavg").c_str());
    std::printf("%d due reminders over 4 channels (and %d not due), 1,000 users\n", due, due / 10);
    for (const bool onPg : {false, true}) {
        if (onPg && pg.empty()) {
            std::printf("\n(no --pg address: PostgreSQL rows skipped)\n");
            break;
        }
        const std::string store = onPg ? "PostgreSQL" : "SQLite";
        std::printf("\n%s\n", store.c_str());
        // Each row gets its own freshly seeded store, so every run starts from the full backlog.
        const auto fresh = [&](const char *name, int n) {
            const std::string target = freshStore(onPg ? pg : "", dir + "/" + name);
            seedBacklog(target, n);
            return target;
        };
        double floor = 0;
        if (part("dev")) {
            printPlans(fresh("floor", due));
            // This path is the one freshStore returned for "floor", so plans and floor are
            // measured on the same seeded store.
            floor = floorSeconds(onPg ? pg : dir + "/floor/mirelune.db");
            std::printf("  %-40s %8.2f s\n", "floor: the same writes in one transaction", floor);
            const std::string target = fresh("dev", due);
            // A delay of 0 selects the development gateways without an added send delay.
            row("one instance, development gateways", dispatchRun(binary, target, dir + "/dev", due, 0, 1), floor, due);
            // Two instances share one store only on PostgreSQL.
            if (onPg && part("two")) {
                const std::string again = fresh("dev2", due);
                row("two instances, development gateways", dispatchRun(binary, again, dir + "/dev2", due, 0, 2), floor, due);
            }
        }
        if (part("slow")) {
            std::printf("  %d due reminders, gateways taking 200 ms per send, 64 sends at once per channel\n", slowDue);
            const std::string target = fresh("slow", slowDue);
            // Floor 0: the 200 ms rows are not compared with the floor.
            row("one instance, 200 ms gateways", dispatchRun(binary, target, dir + "/slow", slowDue, 200, 1), 0, slowDue);
            if (onPg && part("two")) {
                const std::string again = fresh("slow2", slowDue);
                row("two instances, 200 ms gateways", dispatchRun(binary, again, dir + "/slow2", slowDue, 200, 2), 0, slowDue);
            }
        }
    }
    // Deletes the SQLite files and every instance's output.
    std::filesystem::remove_all(dir);
    std::printf("\nload average at end: %s", readFile("/proc/loadavg").c_str());
    return 0;
}
