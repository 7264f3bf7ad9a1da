// mirelune-server: the reminder backend and the content site on two listeners.
#include "app.h"
#include "calendar.h"
#include "delivery.h"
#include "settings_file.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>
#include <utility>
#include <pthread.h>

using namespace mirelune;

namespace {

// Printed for --help, followed by DeliveryOptions::kHelp.
const char *kHelp = R"(Usage: mirelune-server --data DIR [options]
       mirelune-server --config FILE [options]

  --config FILE            read options from FILE first: one "key = value" a line, the key a long
                           option name without its dashes ("data = /var/lib/mirelune"), a flag's
                           key alone or "= true"; lines starting with # are comments. Options on
                           the command line override the file's (repeatable ones add to them)
  --data DIR               data directory (database, generated signing key); required
  --backend HOST:PORT      backend API listener (default 127.0.0.1:8480; port 0 picks a free port)
  --content HOST:PORT      content site listener (default 127.0.0.1:8481; port 0 picks a free port)
  --db FILE|URL            SQLite database file (default DIR/mirelune.db), or a PostgreSQL
                           address "postgresql://..." shared by several instances
  --jwt-secret-file FILE   file holding the token signing key (default: MIRELUNE_JWT_SECRET,
                           else DIR/jwt.key, created on first start)
  --token-lifetime SEC     access token lifetime in seconds (default 3600)
  --timezone NAME          zone of reminder times (default Asia/Shanghai)
  --admin-phone PHONE      account allowed to list all users (repeatable)
  --trusted-proxy ADDR     a proxy in front (e.g. 127.0.0.1 for nginx on this machine) whose
                           X-Real-IP header names the client for per-client limits (repeatable)
  --max-body BYTES         largest accepted request body (default 65536)
  --max-connections-per-client N
                           connections one client address may hold open (default 64; a trusted
                           proxy's are counted by the X-Real-IP it sets)
  --sms-per-minute N       SMS codes sent per minute altogether, all clients together (default 600)
  --threads N              requests handled at once per listener (default: four per core, at least 16)
  --dispatch-interval SEC  reminder loop period (default 30)
  --no-dispatch            do not run the reminder loop
  --claim-lease SEC        how long an instance holds the due reminders it took before another
                           instance may take them over (default 120)
  --send-concurrency N     reminder sends in flight at once per channel (default 64)
  --dev-send-delay MS      development gateways: each reminder send takes MS milliseconds, as a
                           carrier's would (default 0)
  --sms-log FILE           also append development SMS lines to FILE
  --metrics HOST:PORT      serve GET /metrics (Prometheus text format) on this listener (default: off)
  --access-log-json        write access log lines as JSON objects (one a line) instead of text
  --shutdown-grace SEC     on SIGTERM or SIGINT, how long requests in progress and the reminder
                           batch in flight may take to finish before the process exits (default 10);
                           a second signal exits at once (status 1)
  --seed-demo              create the demo account (if absent) before serving
  --seed-only              with --seed-demo: exit after seeding
  --demo-phone PHONE       demo phone number (default MIRELUNE_DEMO_PHONE, else 13800138000)
  --demo-password PW       demo password (default MIRELUNE_DEMO_PASSWORD, else demo1234)
  --help                   this text

The first two lines of standard output name the bound addresses (a third the metrics listener):
  backend: http://HOST:PORT
  content: http://HOST:PORT
GET /healthz on the backend answers 200 while the database answers, else 503.
The development SMS gateway prints "[sms-dev] phone=<number> code=<6 digits>" to standard output.
)";

bool splitHostPort(const std::string &s, std::string &host, int &port) {
    auto colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = s.substr(0, colon);
    try {
        size_t used = 0;
        port = std::stoi(s.substr(colon + 1), &used);
        return used == s.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (...) {
        return false;
    }
}

// origin names the settings file's line the option came from, if it did.
[[noreturn]] void usageError(const std::string &msg, const std::string &origin = {}) {
    // Usage errors exit with status 2, which keeps them apart from the status 1 of a startup
    // failure caught at the end of main.
    std::cerr << "mirelune-server: " << (origin.empty() ? "" : origin + ": ") << msg << "\nTry --help." << std::endl;
    std::exit(2);
}

// nullopt means the word is none of the accepted spellings, and each caller turns that into a
// usage error.
std::optional<bool> switchValue(const std::string &v) {
    if (v == "true" || v == "yes" || v == "on" || v == "1") return true;
    if (v == "false" || v == "no" || v == "off" || v == "0") return false;
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
    Config cfg;
    std::string backend = "127.0.0.1:8480", content = "127.0.0.1:8481", metrics, smsLog, secretFile;
    long graceSec = 10;
    bool seed = false, seedOnly = false;
    DeliveryOptions delivery;
    const char *envPhone = std::getenv("MIRELUNE_DEMO_PHONE");
    const char *envPw = std::getenv("MIRELUNE_DEMO_PASSWORD");
    std::string demoPhone = envPhone ? envPhone : "13800138000";
    std::string demoPassword = envPw ? envPw : "demo1234";
    // The environment key is only the starting value; a --jwt-secret-file read further down
    // replaces it.
    if (const char *k = std::getenv("MIRELUNE_JWT_SECRET")) cfg.jwtKey = k;

    std::vector<OptionWord> words;
    try {
        // A failure while gathering the words is reported like any other usage error, with status
        // 2.
        words = optionWords(argc, argv);
    } catch (const std::exception &e) {
        usageError(e.what());
    }
    for (size_t i = 0; i < words.size(); ++i) {
        // "--name=value" carries its value in the word; every settings-file line comes so.
        std::string a = words[i].text;
        std::optional<std::string> attached;
        // Only words that start with "--" are split: "--threads=8" leaves a = "--threads" and
        // attached = "8".
        if (const auto eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
            attached = a.substr(eq + 1);
            a.resize(eq);
        }
        const std::string &origin = words[i].origin;
        auto value = [&]() -> std::string {
            // An attached value is handed out once and then cleared, so the check after the option
            // chain sees it as used.
            if (attached) return *std::exchange(attached, std::nullopt);
            // A file's key never takes the next word: that is another line, or the command line.
            if (!origin.empty() || i + 1 >= words.size()) usageError(a + " needs a value", origin);
            return words[++i].text;
        };
        // The value must parse as a whole-string long within [lo, hi]. Anything else reaches
        // usageError, which never returns, so no return is needed after it.
        auto number = [&](long lo, long hi) -> long {
            std::string v = value();
            try {
                size_t used = 0;
                long n = std::stol(v, &used);
                if (used == v.size() && n >= lo && n <= hi) return n;
            } catch (...) {
            }
            usageError(a + ": bad number " + v, origin);
        };
        // A flag is on when named alone, or set either way by a value ("no-dispatch = false").
        auto flag = [&]() -> bool {
            // A flag named alone is on. With an attached value, that value must be one of
            // switchValue's words, and it is consumed so the final check does not reject it.
            if (!attached) return true;
            const auto on = switchValue(*attached);
            if (!on) usageError(a + ": " + *attached + " is neither true nor false", origin);
            attached.reset();
            return *on;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kHelp << "\nReal delivery (without these, the development gateways only log):\n"
                      << DeliveryOptions::kHelp;
            return 0;
        } else if (a == "--data") cfg.dataDir = value();
        else if (a == "--backend") backend = value();
        else if (a == "--content") content = value();
        else if (a == "--db") cfg.dbPath = value();
        else if (a == "--claim-lease") cfg.claimLeaseSec = int(number(1, 86400));
        else if (a == "--send-concurrency") cfg.sendConcurrency = int(number(1, 1024));
        else if (a == "--dev-send-delay") cfg.devSendDelayMs = int(number(0, 60000));
        else if (a == "--jwt-secret-file") secretFile = value();
        else if (a == "--token-lifetime") cfg.tokenLifetime = number(60, 30L * 86400);
        else if (a == "--timezone") cfg.timeZone = value();
        else if (a == "--admin-phone") cfg.adminPhones.push_back(value());
        else if (a == "--trusted-proxy") cfg.trustedProxies.push_back(value());
        else if (a == "--max-body") cfg.maxBodyBytes = size_t(number(1024, 16L << 20));
        else if (a == "--max-connections-per-client") cfg.maxConnectionsPerClient = int(number(1, 100000));
        else if (a == "--sms-per-minute") cfg.smsPerMinute = int(number(1, 1000000));
        else if (a == "--threads") cfg.threads = int(number(1, 1024));
        else if (a == "--dispatch-interval") cfg.dispatchIntervalSec = int(number(1, 3600));
        else if (a == "--no-dispatch") cfg.dispatchLoop = !flag();
        else if (a == "--sms-log") smsLog = value();
        else if (a == "--metrics") metrics = value();
        else if (a == "--access-log-json") cfg.accessLogJson = flag();
        else if (a == "--shutdown-grace") graceSec = number(0, 3600);
        else if (a == "--seed-demo") seed = flag();
        else if (a == "--seed-only") seedOnly = flag();
        else if (a == "--demo-phone") demoPhone = value();
        else if (a == "--demo-password") demoPassword = value();
        else if (delivery.take(a, value)) {
        }
        else usageError("unknown option " + a, origin);
        // A value no option took: "true" on a flag is its plain use; anything else is a mistake.
        if (attached && switchValue(*attached) != true) usageError(a + " takes no value", origin);
    }
    // Checked after every word has been read, so --data may appear anywhere, including in the
    // settings file.
    if (cfg.dataDir.empty()) usageError("--data DIR is required");
    std::string bHost, cHost;
    int bPort = 0, cPort = 0;
    // The addresses are checked before anything is bound, and a bad one exits with status 2.
    if (!splitHostPort(backend, bHost, bPort)) usageError("bad --backend " + backend);
    if (!splitHostPort(content, cHost, cPort)) usageError("bad --content " + content);
    std::string mHost;
    int mPort = 0;
    // With no --metrics, the address is never parsed and mPort stays 0.
    if (!metrics.empty() && !splitHostPort(metrics, mHost, mPort)) usageError("bad --metrics " + metrics);
    if (!secretFile.empty()) {
        std::ifstream in(secretFile);
        // Only the first line of the file becomes the key, and it replaces any MIRELUNE_JWT_SECRET
        // value.
        if (!in || !std::getline(in, cfg.jwtKey)) usageError("cannot read " + secretFile);
    }

    // The zone is set before any thread starts or the App is built.
    cal::useTimeZone(cfg.timeZone);
    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    // Threads inherit this mask, so SIGINT and SIGTERM never interrupt a worker; they stay pending
    // until a sigwait in this process takes them.
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    // With SIGPIPE ignored, a write to a closed connection fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Each line goes to standard output. With --sms-log it is also appended to that file, which is
    // reopened for every line; smsLog is captured by value.
    auto sink = std::make_shared<LineSink>([smsLog](const std::string &line) {
        std::cout << line << std::endl;
        if (!smsLog.empty()) {
            std::ofstream f(smsLog, std::ios::app);
            f << line << "\n";
        }
    });

    // The development gateways are the base. delivery.apply then adjusts them by the delivery
    // options taken while parsing, and its errors exit with status 2 like other usage errors.
    Gateways gateways = Gateways::development(sink, cfg.devSendDelayMs);
    try {
        delivery.apply(gateways);
    } catch (const std::exception &e) {
        usageError(e.what());
    }

    try {
        App app(cfg, std::make_shared<SystemClock>(), std::move(gateways));
        // Each bind returns the port actually bound, which differs from the request when port 0
        // asks for a free one. A value of zero or less means failure, and the exceptions below end
        // the process with status 1.
        int bp = app.bindBackend(bHost, bPort);
        int cp = app.bindContent(cHost, cPort);
        if (bp <= 0) throw std::runtime_error("cannot listen on " + backend);
        if (cp <= 0) throw std::runtime_error("cannot listen on " + content);
        const int mp = metrics.empty() ? 0 : app.bindMetrics(mHost, mPort);
        if (!metrics.empty() && mp <= 0) throw std::runtime_error("cannot listen on " + metrics);
        // These lines are printed only after every listener is bound, so whoever reads the first
        // lines of output gets the real ports.
        std::cout << "backend: http://" << bHost << ":" << bp << "\n"
                  << "content: http://" << cHost << ":" << cp << std::endl;
        if (mp > 0) std::cout << "metrics: http://" << mHost << ":" << mp << std::endl;
        if (seed) {
            // seedDemo reports whether it created the account. The existing account's password is
            // restored only when seedDemo did not create it.
            bool made = seedDemo(app, demoPhone, demoPassword);
            // The password is a setting the operator already knows; logs never repeat it.
            const bool restored = !made && restoreDemoPassword(app, demoPhone, demoPassword);
            std::cout << (made ? "demo account created: " : restored ? "demo account password restored: " : "demo account already present: ")
                      << "phone " << demoPhone << std::endl;
            // --seed-only is read only inside this branch, so it has no effect without
            // --seed-demo.
            if (seedOnly) return 0;
        }
        app.start();
        int sig = 0;
        // Blocks until SIGINT or SIGTERM arrives. The signals stay blocked afterwards, so a later
        // one stays pending for the helper thread's sigwait.
        sigwait(&sigs, &sig);
        std::cerr << "stopping: no new connections; requests in progress have " << graceSec << " s" << std::endl;
        // A second signal means the operator will not wait out the grace.
        std::thread([sigs] {
            int again = 0;
            sigwait(&sigs, &again);
            std::cerr << "stopped at once: second signal" << std::endl;
            std::cout.flush();
            std::_Exit(1);
        }).detach();
        // stop returns false when work is still running at the deadline. A graceSec of 0 gives a
        // deadline of now.
        if (!app.stop(std::chrono::steady_clock::now() + std::chrono::seconds(graceSec))) {
            // Their threads cannot be joined: leave without running the destructors that would.
            std::cerr << "stopped: work still in progress after " << graceSec << " s was cut off" << std::endl;
            std::cout.flush();
            // Exits with status 0, unlike the 1 of the second-signal path.
            std::_Exit(0);
        }
        std::cerr << "stopped" << std::endl;
    } catch (const std::exception &e) {
        std::cerr << "mirelune-server: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
