#include "db.h"

namespace mirelune {

Connection::Connection(const std::string &path, std::mutex *writer) : writer_(writer) {
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "cannot open database";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(msg);
    }
    // Other processes on the same file (a seeding run) are waited for; this one's writers queue on writer_.
    sqlite3_busy_timeout(db_, 10000);
    execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

Connection::~Connection() {
    for (auto &[_, s] : cache_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

Stmt Connection::prepare(const std::string &sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw DbError(sqlite3_errmsg(db_));
        it = cache_.emplace(sql, s).first;
    }
    return Stmt(it->second, db_);
}

void Connection::execScript(const char *sql) {
    char *err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "sqlite error";
        sqlite3_free(err);
        throw DbError(msg);
    }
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
};
} // namespace

Database::Database(std::string path) : path_(std::move(path)) {
    auto c = std::make_unique<Connection>(path_, &writer_);
    migrate(*c);
    idle_.push_back(std::move(c));
}

Database::~Database() = default;

void Database::migrate(Connection &c) {
    int version = 0;
    {
        auto s = c.prepare("PRAGMA user_version");
        if (s.step()) version = s.i32(0);
    }
    const int target = int(sizeof(kMigrations) / sizeof(kMigrations[0]));
    if (version > target) throw DbError("database schema is newer than this server");
    for (int v = version; v < target; ++v) {
        Tx tx(c);
        c.execScript(kMigrations[v]);
        c.execScript(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
        tx.commit();
    }
}

Database::Lease Database::acquire() {
    {
        std::lock_guard lk(mu_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    return Lease(*this, std::make_unique<Connection>(path_, &writer_));
}

void Database::release(std::unique_ptr<Connection> c) {
    std::lock_guard lk(mu_);
    idle_.push_back(std::move(c));
}

} // namespace mirelune
