/*
 * Keeps accounts, sign-in throttling and one-time SMS codes in SQL tables, with each write inside
 * a Tx transaction on the store's one Connection. Every lookup shares one column list and one row
 * reader, so each Account is built the same way. Sign-in has three steps: forSignIn finds the
 * account and its hash, reserveSignIn books a try before the password is compared, and
 * finishSignIn settles that booking, so each Reserved result must be paired with one finishSignIn
 * call. CodeStore::issue records each send and stores a code digest under the phone, and consume
 * later checks a digest against it and spends it.
 */
#include "accounts.h"

#include "security.h"

namespace mirelune {

namespace {

// The column order here fixes the indexes readAccount reads: 0 is the id, and 9 and 10 are the
// kept session and version. A new column must be appended here and read at the matching index
// there.
const char *kUserCols =
    "id, username, phone, email, avatar, is_admin, token_version, created_at, updated_at, kept_session, kept_version";

Account readAccount(const Stmt &s) {
    Account u;
    u.id = s.i64(0);
    u.username = s.text(1);
    u.phone = s.text(2);
    u.email = s.optText(3);
    u.avatar = s.optText(4);
    u.admin = s.i32(5) != 0;
    u.tokenVersion = s.i64(6);
    u.createdAt = s.i64(7);
    u.updatedAt = s.i64(8);
    u.keptSession = s.optText(9);
    u.keptVersion = s.optI64(10);
    return u;
}

// Runs a COUNT query with two parameters, binding the key first and the lower time bound second.
// It yields 0 if the query returns no row.
int64_t count(Connection &c, const char *sql, const std::string &key, int64_t since) {
    auto s = c.prepare(sql);
    s.bind(key).bind(since);
    return s.step() ? s.i64(0) : 0;
}

// Seconds in a day. No send or failure count looks back further than this, which is why older rows
// can be purged.
constexpr int64_t kDay = 86400;

} // namespace

// A token is accepted if it carries the current version. Otherwise only the session kept by the
// last password change passes, and only at its own version. Example: a change made at version 3
// moves tokenVersion to 4 and keeps version 3, so a version-3 token of the kept session passes
// while any other version-3 token fails. An empty session never takes the second path.
bool Account::accepts(int64_t version, const std::string &session) const {
    if (version == tokenVersion) return true;
    return !session.empty() && keptSession == session && keptVersion == version;
}

std::optional<Account> AccountStore::byId(int64_t id) {
    auto s = c_.prepare(std::string("SELECT ") + kUserCols + " FROM users WHERE id=?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

std::optional<Account> AccountStore::byUsername(const std::string &name) {
    auto s = c_.prepare(std::string("SELECT ") + kUserCols + " FROM users WHERE username=?");
    s.bind(name);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

// Returns at most limit accounts, in id order. The limit is bound as a parameter, not built into
// the SQL.
std::vector<Account> AccountStore::all(int limit) {
    std::vector<Account> out;
    auto s = c_.prepare(std::string("SELECT ") + kUserCols + " FROM users ORDER BY id LIMIT ?");
    s.bind(limit);
    while (s.step()) out.push_back(readAccount(s));
    return out;
}

// Tries the username column first and the phone column second, and returns on the first hit. So a
// string that is one person's username and another's phone resolves to the username. The hash is
// read here because the shared Account columns leave it out.
std::optional<AccountStore::Credentials> AccountStore::forSignIn(const std::string &name) {
    for (const char *sql : {"SELECT id, password_hash FROM users WHERE username=?",
                            "SELECT id, password_hash FROM users WHERE phone=?"}) {
        auto s = c_.prepare(sql);
        s.bind(name);
        if (!s.step()) continue;
        const int64_t id = s.i64(0);
        std::string hash = s.text(1);
        // Finishes this statement before byId runs its own query on the same connection.
        s.exec();
        // If the row is gone by the time byId reads it, the loop goes on to the phone lookup.
        if (auto a = byId(id)) return Credentials{*a, std::move(hash)};
    }
    return std::nullopt;
}

std::optional<std::string> AccountStore::passwordHash(int64_t id) {
    auto s = c_.prepare("SELECT password_hash FROM users WHERE id=?");
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

AccountStore::CreateResult AccountStore::create(const std::string &username, const std::string &phone,
                                                const std::string &passwordHash, bool admin, int64_t now) {
    // Names and phone numbers share one space: sign-in takes either.
    Tx tx(c_, {TxLock::name(phone), TxLock::name(username)});
    {
        // The phone is checked first, so a request whose phone and name are both taken reports
        // PhoneTaken.
        auto s = c_.prepare("SELECT 1 FROM users WHERE phone=?");
        s.bind(phone);
        if (s.step()) return {Created::PhoneTaken};
    }
    {
        // A name may not be anyone's phone number either: sign-in accepts both.
        auto s = c_.prepare("SELECT 1 FROM users WHERE username=? OR phone=?");
        // The name is bound twice so that it is tested against both the username and the phone
        // columns.
        s.bind(username).bind(username);
        if (s.step()) return {Created::NameTaken};
    }
    int64_t id = 0;
    {
        auto s = c_.prepare("INSERT INTO users(username, phone, password_hash, is_admin, created_at, updated_at) "
                            "VALUES(?,?,?,?,?,?) RETURNING id");
        s.bind(username).bind(phone).bind(passwordHash).bind(admin).bind(now).bind(now);
        // RETURNING id hands back the new row's id as the first column of this step.
        s.step();
        id = s.i64(0);
        s.exec();
    }
    tx.commit();
    return {Created::Ok, id};
}

// Keyed by phone, so no signed-in session is needed. The token version goes up and the kept pair
// is cleared, which leaves accepts no way to admit any earlier token. An unknown phone returns no
// row, so v stays nullopt.
std::optional<int64_t> AccountStore::resetPassword(const std::string &phone, const std::string &passwordHash,
                                                   int64_t now) {
    Tx tx(c_, {}); // one guarded statement
    std::optional<int64_t> v;
    {
        auto s = c_.prepare("UPDATE users SET password_hash=?, token_version=token_version+1, kept_session=NULL, "
                            "kept_version=NULL, updated_at=? WHERE phone=? RETURNING token_version");
        s.bind(passwordHash).bind(now).bind(phone);
        if (s.step()) v = s.i64(0);
        s.exec();
    }
    tx.commit();
    return v;
}

// Bumps the version in the same way, but records the caller's session and the version it held, and
// accepts still honours that pair. Example: a token at version 7 changes the password, the account
// moves to 8 with kept version 7, and that one token keeps working.
std::optional<int64_t> AccountStore::changePassword(int64_t id, const std::string &passwordHash,
                                                    const std::string &session, int64_t sessionVersion, int64_t now) {
    Tx tx(c_, {}); // one guarded statement
    std::optional<int64_t> v;
    {
        auto s = c_.prepare("UPDATE users SET password_hash=?, token_version=token_version+1, kept_session=?, "
                            "kept_version=?, updated_at=? WHERE id=? RETURNING token_version");
        s.bind(passwordHash).bind(session).bind(sessionVersion).bind(now).bind(id);
        if (s.step()) v = s.i64(0);
        s.exec();
    }
    tx.commit();
    return v;
}

AccountStore::Attempt AccountStore::reserveSignIn(int64_t id, int64_t now, int maxFailures, int lockSeconds) {
    Tx tx(c_, {TxLock::user(id)});
    int64_t failures = 0, pending = 0, since = now;
    {
        // A row older than the lock is forgotten, also checks a crash left pending.
        auto s = c_.prepare("SELECT failures, pending, since FROM sign_in_failures WHERE user_id=?");
        s.bind(id);
        // A row whose window, started at since, has lasted lockSeconds or longer is ignored. Its
        // counts restart at zero with since set to now. A pending count left behind by a crash
        // lapses the same way.
        if (s.step() && now - s.i64(2) < lockSeconds) {
            failures = s.i64(0);
            pending = s.i64(1);
            since = s.i64(2);
        }
    }
    // Example with maxFailures 5: failures 5 gives Locked; failures 3 with 2 pending gives Busy;
    // failures 3 with 1 pending reserves and writes pending 2.
    if (failures >= maxFailures) return Attempt::Locked;
    if (failures + pending >= maxFailures) return Attempt::Busy;
    // While the window lives, since is written back unchanged, so the lock ends lockSeconds after
    // the first failure, not the latest one.
    c_.prepare("INSERT INTO sign_in_failures(user_id, failures, pending, since) VALUES(?,?,?,?) "
               "ON CONFLICT(user_id) DO UPDATE SET failures=excluded.failures, pending=excluded.pending, "
               "since=excluded.since")
        .bind(id).bind(failures).bind(pending + 1).bind(since)
        .exec();
    tx.commit();
    return Attempt::Reserved;
}

// Settles one reservation. Pending drops by one and never goes below zero. A success resets
// failures, and a failure adds one. With no row for the account, the update changes nothing.
void AccountStore::finishSignIn(int64_t id, bool succeeded) {
    Tx tx(c_, {TxLock::user(id)});
    c_.prepare(succeeded ? "UPDATE sign_in_failures SET failures=0, pending=CASE WHEN pending>0 THEN pending-1 ELSE 0 END "
                           "WHERE user_id=?"
                         : "UPDATE sign_in_failures SET failures=failures+1, "
                           "pending=CASE WHEN pending>0 THEN pending-1 ELSE 0 END WHERE user_id=?")
        .bind(id)
        .exec();
    // Rows with nothing left to count are dropped, so an idle account keeps no row.
    c_.prepare("DELETE FROM sign_in_failures WHERE user_id=? AND failures=0 AND pending=0").bind(id).exec();
    tx.commit();
}

AccountStore::Renamed AccountStore::updateProfile(int64_t id, const std::string &username,
                                                  const std::optional<std::string> &email, int64_t now) {
    Tx tx(c_, {TxLock::name(username)});
    {
        // Only other accounts are checked. A user may keep their own name or take their own phone
        // number as their name. Anyone else's username or phone is refused.
        auto s = c_.prepare("SELECT 1 FROM users WHERE (username=? OR phone=?) AND id<>?");
        s.bind(username).bind(username).bind(id);
        if (s.step()) return Renamed::NameTaken;
    }
    c_.prepare("UPDATE users SET username=?, email=?, updated_at=? WHERE id=?")
        .bind(username).bind(email).bind(now).bind(id)
        .exec();
    tx.commit();
    return Renamed::Ok;
}

void AccountStore::remove(int64_t id) {
    Tx tx(c_, {TxLock::user(id)});
    std::optional<std::string> phone;
    {
        // The phone is read before the row is deleted, because sms_codes is keyed by phone, not by
        // user id.
        auto s = c_.prepare("SELECT phone FROM users WHERE id=?");
        s.bind(id);
        if (s.step()) phone = s.text(0);
    }
    // Foreign keys carry the deletion to events, reminders, records, usage and feedback.
    c_.prepare("DELETE FROM users WHERE id=?").bind(id).exec();
    if (phone) c_.prepare("DELETE FROM sms_codes WHERE phone=?").bind(*phone).exec();
    tx.commit();
}

// Only marks an existing account with that phone. A number with no account is left as it is, and
// nothing reports it.
void AccountStore::grantAdmin(const std::string &phone) {
    Tx tx(c_, {}); // one guarded statement
    c_.prepare("UPDATE users SET is_admin=1 WHERE phone=?").bind(phone).exec();
    tx.commit();
}

// Checks the limits in a fixed order, and the first one hit names the result. Only when all of
// them pass is the send recorded and the code stored.
CodeStore::Issued CodeStore::issue(const std::string &phone, const std::string &client, const std::string &network,
                                   const std::string &digest, int64_t now, const Rules &rules) {
    Tx tx(c_, {TxLock::codeSends(), TxLock::phone(phone)});
    // Sends older than a day fall outside every window checked below, so they are deleted first.
    c_.prepare("DELETE FROM sms_sends WHERE sent_at<?").bind(now - kDay).exec();
    // With resendGap 60, a send 30 seconds ago gives TooSoon, whatever became of that code.
    if (count(c_, "SELECT COUNT(*) FROM sms_sends WHERE phone=? AND sent_at>?", phone, now - rules.resendGap) > 0)
        return Issued::TooSoon;
    if (count(c_, "SELECT COUNT(*) FROM sms_sends WHERE phone=? AND sent_at>?", phone, now - 3600) >= rules.perNumberHour)
        return Issued::NumberHourly;
    if (count(c_, "SELECT COUNT(*) FROM sms_sends WHERE phone=? AND sent_at>?", phone, now - kDay) >= rules.perNumberDay)
        return Issued::NumberDaily;
    // A handful of addresses, or one network's, must not spend the budget all numbers share.
    if (count(c_, "SELECT COUNT(*) FROM sms_sends WHERE client=? AND sent_at>?", client, now - 60) >= rules.perClientMinute ||
        count(c_, "SELECT COUNT(*) FROM sms_sends WHERE client=? AND sent_at>?", client, now - kDay) >= rules.perClientDay ||
        count(c_, "SELECT COUNT(*) FROM sms_sends WHERE network=? AND sent_at>?", network, now - 60) >= rules.perNetworkMinute ||
        count(c_, "SELECT COUNT(*) FROM sms_sends WHERE network=? AND sent_at>?", network, now - kDay) >= rules.perNetworkDay)
        return Issued::ClientBusy;
    {
        auto s = c_.prepare("SELECT COUNT(*) FROM sms_sends WHERE sent_at>?");
        s.bind(now - 60);
        // This last check is a single count across every number, client and network.
        if (s.step() && s.i64(0) >= rules.perMinute) return Issued::AllBusy;
    }
    // The send row is kept after its code is used or replaced, so it still counts toward later
    // limits.
    c_.prepare("INSERT INTO sms_sends(phone, client, network, sent_at) VALUES(?,?,?,?)")
        .bind(phone).bind(client).bind(network).bind(now)
        .exec();
    // The upsert keeps one code per phone. A new code replaces the old digest and expiry and sets
    // attempts back to 0.
    c_.prepare("INSERT INTO sms_codes(phone, code_hash, sent_at, expires_at, attempts) VALUES(?,?,?,?,0) "
               "ON CONFLICT(phone) DO UPDATE SET code_hash=excluded.code_hash, sent_at=excluded.sent_at, "
               "expires_at=excluded.expires_at, attempts=0")
        .bind(phone).bind(digest).bind(now).bind(now + rules.ttl)
        .exec();
    tx.commit();
    return Issued::Ok;
}

CodeStore::Checked CodeStore::consume(const std::string &phone, const std::string &digest, int64_t now,
                                      const Rules &rules) {
    Tx tx(c_, {TxLock::phone(phone)});
    // Nothing older than a day counts: guessing never keeps the owner out longer than that.
    c_.prepare("DELETE FROM code_failures WHERE failed_at<=?").bind(now - kDay).exec();
    // Example with failuresPerDay 10: ten misses within the last day lock the number before any
    // comparison is made.
    if (count(c_, "SELECT COUNT(*) FROM code_failures WHERE phone=? AND failed_at>?", phone, now - kDay) >=
        rules.failuresPerDay) {
        // Committed so that the purge above is kept even on this early return.
        tx.commit();
        return Checked::Locked;
    }
    std::string hash;
    int64_t expires = 0;
    int attempts = 0;
    {
        auto s = c_.prepare("SELECT code_hash, expires_at, attempts FROM sms_codes WHERE phone=?");
        s.bind(phone);
        if (!s.step()) {
            tx.commit();
            return Checked::Missing;
        }
        hash = s.text(0);
        expires = s.i64(1);
        attempts = s.i32(2);
    }
    // An expired or used-up code is deleted and reported as Missing, the same result as having no
    // code at all.
    if (expires <= now || attempts >= rules.maxAttempts) {
        c_.prepare("DELETE FROM sms_codes WHERE phone=?").bind(phone).exec();
        tx.commit();
        return Checked::Missing;
    }
    if (!security::constantTimeEquals(hash, digest)) {
        c_.prepare("INSERT INTO code_failures(phone, failed_at) VALUES(?,?)").bind(phone).bind(now).exec();
        // With maxAttempts 5, four earlier misses plus this one make five, and the code is
        // deleted. Fewer misses just raise attempts. The miss is also logged against the number,
        // which feeds the daily lock.
        if (attempts + 1 >= rules.maxAttempts)
            c_.prepare("DELETE FROM sms_codes WHERE phone=?").bind(phone).exec();
        else
            c_.prepare("UPDATE sms_codes SET attempts=attempts+1 WHERE phone=?").bind(phone).exec();
        tx.commit();
        return Checked::Wrong;
    }
    // A match deletes the code, so each code can succeed only once.
    c_.prepare("DELETE FROM sms_codes WHERE phone=?").bind(phone).exec();
    tx.commit();
    return Checked::Ok;
}

} // namespace mirelune
