#pragma once
// Thin database layer over SQLite (the embedded default) or PostgreSQL (several instances over one
// database): pooled connections, cached prepared statements, bound parameters only. The stores
// write one SQL text for both; PostgreSQL gets it with "$n" placeholders and its own column types.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirelune {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database is out of reach, or the connection to it (or SQLite's storage) failed: the
// connection is not used again, and a read may be tried once more on a new one.
struct DbUnavailable : DbError {
    using DbError::DbError;
};

class Connection;

// A statement of PostgreSQL: parameters as text, executed at the first step, rows read in turn.
struct PgCall {
    PGconn *conn = nullptr;
    std::string name;
    std::vector<std::optional<std::string>> params;
    PGresult *result = nullptr;
    int row = -1;
    int *changes = nullptr;
};

class Stmt {
public:
    Stmt(sqlite3_stmt *s, sqlite3 *db, Connection *c) : s_(s), db_(db), c_(c) {}
    Stmt(PgCall call, Connection *c)
        : s_(nullptr), db_(nullptr), c_(c), pg_(std::make_unique<PgCall>(std::move(call))) {}
    ~Stmt() {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
        if (pg_ && pg_->result) PQclear(pg_->result);
    }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    Stmt(Stmt &&o) noexcept : s_(o.s_), db_(o.db_), c_(o.c_), idx_(o.idx_), pg_(std::move(o.pg_)) { o.s_ = nullptr; }

    Stmt &bind(int64_t v) {
        if (pg_) return pgBind(std::to_string(v));
        check(sqlite3_bind_int64(s_, ++idx_, v));
        return *this;
    }
    Stmt &bind(int v) { return bind(int64_t(v)); }
    Stmt &bind(bool v) { return bind(int64_t(v ? 1 : 0)); }
    Stmt &bind(std::string_view v) {
        if (pg_) return pgBind(std::string(v));
        check(sqlite3_bind_text(s_, ++idx_, v.data(), int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt &bind(const std::string &v) { return bind(std::string_view(v)); }
    Stmt &bind(const char *v) { return bind(std::string_view(v)); }
    Stmt &bindNull() {
        if (pg_) {
            pg_->params.emplace_back(std::nullopt);
            return *this;
        }
        check(sqlite3_bind_null(s_, ++idx_));
        return *this;
    }
    template <class T> Stmt &bind(const std::optional<T> &v) { return v ? bind(*v) : bindNull(); }

    // true while a row is available
    bool step() {
        if (pg_) return pgStep();
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail();
    }
    void exec() { while (step()) {} }

    int64_t i64(int c) const {
        if (pg_) return isNull(c) ? 0 : std::strtoll(PQgetvalue(pg_->result, pg_->row, c), nullptr, 10);
        return sqlite3_column_int64(s_, c);
    }
    int i32(int c) const { return pg_ ? int(i64(c)) : sqlite3_column_int(s_, c); }
    bool isNull(int c) const {
        if (pg_) return PQgetisnull(pg_->result, pg_->row, c);
        return sqlite3_column_type(s_, c) == SQLITE_NULL;
    }
    std::optional<int64_t> optI64(int c) const { return isNull(c) ? std::nullopt : std::optional<int64_t>(i64(c)); }
    std::optional<int> optInt(int c) const { return isNull(c) ? std::nullopt : std::optional<int>(i32(c)); }
    std::string text(int c) const {
        if (pg_) return std::string(PQgetvalue(pg_->result, pg_->row, c), size_t(PQgetlength(pg_->result, pg_->row, c)));
        auto p = reinterpret_cast<const char *>(sqlite3_column_text(s_, c));
        return p ? std::string(p, size_t(sqlite3_column_bytes(s_, c))) : std::string();
    }
    std::optional<std::string> optText(int c) const { return isNull(c) ? std::nullopt : std::optional<std::string>(text(c)); }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail();
    }
    [[noreturn]] void fail();
    Stmt &pgBind(std::string v) {
        pg_->params.emplace_back(std::move(v));
        return *this;
    }
    bool pgStep();

    sqlite3_stmt *s_;
    sqlite3 *db_;
    Connection *c_;
    int idx_ = 0;
    std::unique_ptr<PgCall> pg_;
};

class Connection {
public:
    // A file path opens SQLite; a "postgresql://" or "postgres://" address opens PostgreSQL.
    // `writer`: held by every SQLite transaction, so that writers of this process queue here instead of
    // failing with "database is locked" when SQLite's busy wait runs out.
    explicit Connection(const std::string &target, std::mutex *writer = nullptr);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    static bool isPostgres(const std::string &target);
    bool postgres() const { return pg_ != nullptr; }

    // Statements are prepared once per connection and reused.
    Stmt prepare(const std::string &sql);
    void execScript(const char *sql);
    int64_t lastInsertId();
    int changes() const { return pg_ ? pgChanges_ : sqlite3_changes(db_); }
    std::mutex *writer() const { return writer_; }

    // Throws the failure of the call just made: DbUnavailable when the connection broke (PostgreSQL
    // went away, or the server ended the session) or SQLite's storage failed, and the connection is
    // then marked broken; DbError for anything else.
    [[noreturn]] void fail(const std::string &msg, const char *sqlState = nullptr);
    bool broken() const { return broken_; }
    void markBroken() { broken_ = true; }
    // Whether an idle connection may be handed out: not broken, not left inside a transaction, and
    // (PostgreSQL) not closed by the server meanwhile.
    bool usable();
    // A trivial query; on SQLite also whether the file opened is still the one at its path (one
    // removed or replaced would take this process's writes nowhere).
    void ping();

private:
    friend class Stmt;
    [[noreturn]] void failWith(PGresult *r); // takes r
    sqlite3 *db_ = nullptr;
    std::mutex *writer_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> cache_;
    PGconn *pg_ = nullptr;
    std::unordered_map<std::string, std::string> pgNames_;
    int pgChanges_ = 0;
    bool broken_ = false;
};

// The SQL text as PostgreSQL takes it: "?" placeholders numbered, LIKE without regard to case
// (as SQLite's), and the schema's SQLite column types as PostgreSQL's.
std::string postgresSql(const std::string &sql);

// What a write transaction waits for on PostgreSQL, where instances write side by side: a
// transaction-scoped advisory lock on one key. Writers of different keys proceed together; SQLite
// has one writer at a time whatever the keys.
struct TxLock {
    int space = 0; // 0: the one key of every writer (schema changes, work over all users)
    int32_t key = 0;

    static TxLock all() { return {0, 0}; }
    // One user's read-then-write steps (a count before an insert, failures before a sign-in).
    static TxLock user(int64_t id) { return {1, int32_t(uint32_t(uint64_t(id) ^ (uint64_t(id) >> 32)))}; }
    // A name or phone number that no two accounts may share, either as name or as phone.
    static TxLock name(std::string_view s) { return {2, hashed(s)}; }
    // The codes of one phone number.
    static TxLock phone(std::string_view s) { return {3, hashed(s)}; }
    // The sending limits over every number and client.
    static TxLock codeSends() { return {4, 0}; }

    // Stable across processes (instances must agree on keys); keys that collide only wait.
    static int32_t hashed(std::string_view s) {
        uint32_t h = 2166136261u;
        for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
        return int32_t(h);
    }
    bool operator<(const TxLock &o) const { return space != o.space ? space < o.space : key < o.key; }
    bool operator==(const TxLock &o) const { return space == o.space && key == o.key; }
};

// RAII write transaction: rolls back unless committed. On PostgreSQL it takes the given locks,
// always in one order so that two transactions never wait for each other; none where each step
// is one statement guarded by its own condition or a constraint.
class Tx {
public:
    explicit Tx(Connection &c) : Tx(c, {TxLock::all()}) {}
    Tx(Connection &c, std::vector<TxLock> locks) : c_(c) {
        if (!c_.postgres()) {
            if (c_.writer()) lock_ = std::unique_lock(*c_.writer());
            c_.execScript("BEGIN IMMEDIATE");
            return;
        }
        c_.execScript("BEGIN");
        std::sort(locks.begin(), locks.end());
        locks.erase(std::unique(locks.begin(), locks.end()), locks.end());
        try {
            for (const TxLock &l : locks) {
                if (l.space == 0) c_.execScript("SELECT pg_advisory_xact_lock(7340001)");
                else c_.prepare("SELECT pg_advisory_xact_lock(?, ?)").bind(l.space).bind(int64_t(l.key)).exec();
            }
        } catch (...) {
            // The connection goes back to the pool: not inside a transaction.
            try { c_.execScript("ROLLBACK"); } catch (...) {}
            throw;
        }
    }
    ~Tx() {
        if (!done_) {
            // A connection that cannot roll back may still hold the transaction and its write lock.
            try { c_.execScript("ROLLBACK"); } catch (...) { c_.markBroken(); }
        }
    }
    void commit() { c_.execScript("COMMIT"); done_ = true; }

private:
    Connection &c_;
    std::unique_lock<std::mutex> lock_;
    bool done_ = false;
};

class Database {
public:
    // Opens (creating if needed) and migrates the schema.
    explicit Database(std::string path);
    ~Database();

    class Lease {
    public:
        Lease(Database &db, std::unique_ptr<Connection> c) : db_(&db), c_(std::move(c)) {}
        Lease(Lease &&) = default;
        ~Lease() { if (c_) db_->release(std::move(c_)); }
        Connection *operator->() { return c_.get(); }
        Connection &operator*() { return *c_; }

    private:
        Database *db_;
        std::unique_ptr<Connection> c_;
    };

    // An idle connection found usable, else a new one; DbUnavailable when none can be made.
    Lease acquire();
    const std::string &path() const { return path_; }
    // Whether the database answers now, through the pool; throws DbError when it does not.
    void ping() { acquire()->ping(); }
    int connectionsInUse() const { return inUse_.load(); }
    int connectionsIdle() {
        std::lock_guard lk(mu_);
        return int(idle_.size());
    }

private:
    void release(std::unique_ptr<Connection> c);
    void migrate(Connection &c);

    std::string path_;
    std::mutex writer_;
    std::mutex mu_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::atomic<int> inUse_{0};
};

} // namespace mirelune
