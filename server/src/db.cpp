#include "db.h"

#include <cctype>

namespace mirelune {

bool Connection::isPostgres(const std::string &target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

Connection::Connection(const std::string &target, std::mutex *writer) : writer_(writer) {
    if (isPostgres(target)) {
        pg_ = PQconnectdb(target.c_str());
        if (PQstatus(pg_) != CONNECTION_OK) {
            // The address may carry a password: say only what went wrong.
            std::string msg = PQerrorMessage(pg_);
            PQfinish(pg_);
            pg_ = nullptr;
            throw DbUnavailable("cannot connect to PostgreSQL: " + msg);
        }
        execScript("SET client_min_messages=warning; SET TIME ZONE 'UTC'");
        return;
    }
    int rc = sqlite3_open_v2(target.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "cannot open database";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbUnavailable(msg);
    }
    // Other processes on the same file (a seeding run) are waited for; this one's writers queue on writer_.
    sqlite3_busy_timeout(db_, 10000);
    execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

Connection::~Connection() {
    for (auto &[_, s] : cache_) sqlite3_finalize(s);
    if (db_) sqlite3_close(db_);
    if (pg_) PQfinish(pg_);
}

Stmt Connection::prepare(const std::string &sql) {
    if (pg_) {
        auto it = pgNames_.find(sql);
        if (it == pgNames_.end()) {
            std::string name = "s" + std::to_string(pgNames_.size());
            const std::string translated = postgresSql(sql);
            PGresult *r = PQprepare(pg_, name.c_str(), translated.c_str(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) failWith(r);
            PQclear(r);
            it = pgNames_.emplace(sql, std::move(name)).first;
        }
        PgCall call;
        call.conn = pg_;
        call.name = it->second;
        call.changes = &pgChanges_;
        return Stmt(std::move(call), this);
    }
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(db_));
        it = cache_.emplace(sql, s).first;
    }
    return Stmt(it->second, db_, this);
}

void Connection::execScript(const char *sql) {
    if (pg_) {
        PGresult *r = PQexec(pg_, sql);
        const auto status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) failWith(r);
        PQclear(r);
        return;
    }
    char *err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "sqlite error";
        sqlite3_free(err);
        fail(msg);
    }
}

void Connection::failWith(PGresult *r) {
    std::string msg = PQresultErrorMessage(r);
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    std::string sqlState = state ? state : "";
    PQclear(r);
    fail(msg, sqlState.c_str());
}

void Connection::fail(const std::string &msg, const char *sqlState) {
    if (pg_) {
        const std::string_view state = sqlState ? sqlState : "";
        // Connection failures (class 08), the server shutting down or ending this session (57P0x),
        // and a server that now only reads (a standby after a fail-over): only a new connection helps.
        if (PQstatus(pg_) != CONNECTION_OK || state.substr(0, 2) == "08" || state.substr(0, 4) == "57P0" ||
            state == "25006")
            broken_ = true;
    } else {
        switch (sqlite3_errcode(db_)) {
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_NOMEM:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_READONLY:
            broken_ = true;
            break;
        default:
            break;
        }
    }
    if (broken_) throw DbUnavailable(msg);
    throw DbError(msg);
}

bool Connection::usable() {
    if (broken_) return false;
    if (!pg_) return sqlite3_get_autocommit(db_) != 0;
    // Reads what the server sent meanwhile (without waiting): a session it ended shows as a bad
    // connection once its last message and then its end are read, hence twice.
    for (int i = 0; i < 2 && PQstatus(pg_) == CONNECTION_OK; ++i) PQconsumeInput(pg_);
    return PQstatus(pg_) == CONNECTION_OK && PQtransactionStatus(pg_) == PQTRANS_IDLE;
}

void Connection::ping() {
    if (db_) {
        int moved = 0;
        // Not marked broken: a new connection would create an empty database at the path.
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
            throw DbUnavailable("the database file was moved or removed");
    }
    prepare("SELECT 1").exec();
}

int64_t Connection::lastInsertId() {
    if (!pg_) return sqlite3_last_insert_rowid(db_);
    auto s = prepare("SELECT lastval()");
    return s.step() ? s.i64(0) : 0;
}

void Stmt::fail() { c_->fail(sqlite3_errmsg(db_)); }

bool Stmt::pgStep() {
    if (!pg_->result) {
        std::vector<const char *> values;
        values.reserve(pg_->params.size());
        for (const auto &p : pg_->params) values.push_back(p ? p->c_str() : nullptr);
        pg_->result = PQexecPrepared(pg_->conn, pg_->name.c_str(), int(values.size()), values.data(), nullptr,
                                     nullptr, 0);
        const auto status = PQresultStatus(pg_->result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            PGresult *failed = pg_->result;
            pg_->result = nullptr;
            c_->failWith(failed);
        }
        const char *changed = PQcmdTuples(pg_->result);
        *pg_->changes = changed && *changed ? std::atoi(changed) : 0;
    }
    return ++pg_->row < PQntuples(pg_->result);
}

std::string postgresSql(const std::string &sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char ch = sql[i];
        if (ch == '\'') quoted = !quoted;
        if (ch == '?' && !quoted) {
            out += '$' + std::to_string(++n);
            continue;
        }
        out += ch;
    }
    const auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const auto replaceWord = [&](const std::string &from, const std::string &to) {
        size_t at = 0;
        while ((at = out.find(from, at)) != std::string::npos) {
            const size_t after = at + from.size();
            if ((at == 0 || !wordChar(out[at - 1])) && (after >= out.size() || !wordChar(out[after]))) {
                out.replace(at, from.size(), to);
                at += to.size();
            } else {
                at = after;
            }
        }
    };
    replaceWord("INTEGER PRIMARY KEY AUTOINCREMENT", "BIGSERIAL PRIMARY KEY");
    replaceWord("INTEGER", "BIGINT");
    replaceWord("LIKE", "ILIKE");
    return out;
}

namespace {
// Each entry moves the schema one version forward; never edit a shipped entry, append a new one.
const char *kMigrations[] = {
    R"SQL(
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL UNIQUE,
  phone TEXT NOT NULL UNIQUE,
  email TEXT,
  avatar TEXT,
  password_hash TEXT NOT NULL,
  is_admin INTEGER NOT NULL DEFAULT 0,
  token_version INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE sms_codes (
  phone TEXT PRIMARY KEY,
  code_hash TEXT NOT NULL,
  sent_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  description TEXT,
  category INTEGER NOT NULL,
  tag TEXT NOT NULL DEFAULT '',
  lunar INTEGER NOT NULL,
  year INTEGER,
  month INTEGER NOT NULL,
  day INTEGER NOT NULL,
  repeat_type TEXT NOT NULL,
  repeat_interval INTEGER NOT NULL,
  status TEXT NOT NULL,
  is_daily INTEGER NOT NULL,
  sort_key INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX events_user_order ON events(user_id, sort_key, id);
CREATE TABLE reminder_configs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  event_id INTEGER NOT NULL REFERENCES events(id) ON DELETE CASCADE,
  days INTEGER NOT NULL,
  time TEXT NOT NULL,
  ord INTEGER NOT NULL,
  send_sms INTEGER NOT NULL,
  send_email INTEGER NOT NULL,
  send_voice INTEGER NOT NULL,
  send_wechat INTEGER NOT NULL,
  send_app INTEGER NOT NULL,
  next_fire_at INTEGER
);
CREATE INDEX reminder_configs_event ON reminder_configs(event_id);
CREATE INDEX reminder_configs_due ON reminder_configs(next_fire_at);
CREATE TABLE custom_fields (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  event_id INTEGER NOT NULL REFERENCES events(id) ON DELETE CASCADE,
  data_key TEXT NOT NULL,
  data_value TEXT NOT NULL,
  data_order INTEGER NOT NULL,
  data_type TEXT NOT NULL
);
CREATE INDEX custom_fields_event ON custom_fields(event_id);
CREATE TABLE reminder_records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  event_id INTEGER NOT NULL REFERENCES events(id) ON DELETE CASCADE,
  event_title TEXT NOT NULL,
  reminder_at INTEGER NOT NULL,
  channel TEXT NOT NULL,
  status TEXT NOT NULL,
  config_id INTEGER,
  days INTEGER,
  time TEXT,
  ord INTEGER,
  result TEXT,
  error_message TEXT,
  summary TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX reminder_records_event ON reminder_records(event_id, id);
CREATE TABLE usage_records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  phone TEXT NOT NULL,
  event_id INTEGER,
  reminder_record_id INTEGER,
  event_title TEXT,
  status TEXT NOT NULL,
  error_message TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX usage_records_user ON usage_records(user_id, type, id);
CREATE TABLE feedback (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  content TEXT NOT NULL,
  contact TEXT,
  created_at INTEGER NOT NULL
);
)SQL",
    // The list filters (daily, category) are read from the index, not from each row.
    R"SQL(
DROP INDEX events_user_order;
CREATE INDEX events_list ON events(user_id, sort_key, id, is_daily, category);
)SQL",
    // Reminder claims: an instance takes due reminders for a while, so that several instances on one
    // database never fire the same one, and another takes them over if it dies.
    R"SQL(
ALTER TABLE reminder_configs ADD COLUMN claimed_by TEXT;
ALTER TABLE reminder_configs ADD COLUMN claimed_until INTEGER;
CREATE TABLE data_versions (user_id INTEGER PRIMARY KEY, version INTEGER NOT NULL);
)SQL",
    // Limits that must hold across codes, requests and server restarts; the session a password
    // change keeps.
    R"SQL(
CREATE TABLE sms_sends (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  phone TEXT NOT NULL,
  client TEXT NOT NULL,
  sent_at INTEGER NOT NULL
);
CREATE INDEX sms_sends_phone ON sms_sends(phone, sent_at);
CREATE INDEX sms_sends_client ON sms_sends(client, sent_at);
CREATE INDEX sms_sends_time ON sms_sends(sent_at);
CREATE TABLE code_failures (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  phone TEXT NOT NULL,
  failed_at INTEGER NOT NULL
);
CREATE INDEX code_failures_phone ON code_failures(phone, failed_at);
CREATE INDEX code_failures_time ON code_failures(failed_at);
CREATE TABLE sign_in_failures (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  failures INTEGER NOT NULL,
  pending INTEGER NOT NULL,
  since INTEGER NOT NULL
);
ALTER TABLE users ADD COLUMN kept_session TEXT;
ALTER TABLE users ADD COLUMN kept_version INTEGER;
)SQL",
    // The month view reads only the events whose month or repetition can put them in the month.
    R"SQL(
CREATE INDEX events_month ON events(user_id, lunar, month);
CREATE INDEX events_repeat ON events(user_id, repeat_type);
)SQL",
    // Codes asked for per network (/24, /64), besides per address.
    R"SQL(
ALTER TABLE sms_sends ADD COLUMN network TEXT NOT NULL DEFAULT '';
CREATE INDEX sms_sends_network ON sms_sends(network, sent_at);
)SQL",
    // Search reads titles from the list's index, in list order, rather than each row.
    R"SQL(
DROP INDEX events_list;
CREATE INDEX events_list_title ON events(user_id, sort_key, id, is_daily, category, title);
)SQL",
    // The dispatcher reads a batch back by its claim; only claimed rows are indexed.
    R"SQL(
CREATE INDEX reminder_configs_claimed ON reminder_configs(claimed_by) WHERE claimed_by IS NOT NULL;
)SQL",
};
} // namespace

Database::Database(std::string path) : path_(std::move(path)) {
    auto c = std::make_unique<Connection>(path_, &writer_);
    migrate(*c);
    idle_.push_back(std::move(c));
}

Database::~Database() = default;

void Database::migrate(Connection &c) {
    const int target = int(sizeof(kMigrations) / sizeof(kMigrations[0]));
    if (c.postgres()) {
        // Instances starting together take turns; the second finds the schema done.
        c.execScript("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
        Tx tx(c);
        int version = 0;
        {
            auto s = c.prepare("SELECT version FROM schema_version");
            if (s.step()) version = s.i32(0);
            else c.execScript("INSERT INTO schema_version VALUES (0)");
        }
        if (version > target) throw DbError("database schema is newer than this server");
        for (int v = version; v < target; ++v) {
            c.execScript(postgresSql(kMigrations[v]).c_str());
            c.execScript(("UPDATE schema_version SET version=" + std::to_string(v + 1)).c_str());
        }
        tx.commit();
        return;
    }
    int version = 0;
    {
        auto s = c.prepare("PRAGMA user_version");
        if (s.step()) version = s.i32(0);
    }
    if (version > target) throw DbError("database schema is newer than this server");
    for (int v = version; v < target; ++v) {
        Tx tx(c);
        c.execScript(kMigrations[v]);
        c.execScript(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
        tx.commit();
    }
}

Database::Lease Database::acquire() {
    for (;;) {
        std::unique_ptr<Connection> c;
        {
            std::lock_guard lk(mu_);
            if (idle_.empty()) break;
            c = std::move(idle_.back());
            idle_.pop_back();
        }
        if (c->usable()) {
            ++inUse_;
            return Lease(*this, std::move(c));
        }
    }
    auto fresh = std::make_unique<Connection>(path_, &writer_);
    ++inUse_;
    return Lease(*this, std::move(fresh));
}

void Database::release(std::unique_ptr<Connection> c) {
    --inUse_;
    std::vector<std::unique_ptr<Connection>> dropped;
    std::lock_guard lk(mu_);
    if (!c->broken()) {
        idle_.push_back(std::move(c));
        return;
    }
    // A PostgreSQL connection that broke means the server restarted or the network failed: the idle
    // ones went the same way, and are made again as needed. (Closed once the lock is given back.)
    if (c->postgres()) dropped.swap(idle_);
}

} // namespace mirelune
