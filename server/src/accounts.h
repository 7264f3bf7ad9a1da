#pragma once
// Accounts and one-time SMS codes: their rows and every rule that must hold inside the database.
// Results are domain values; the routes decide what each means in HTTP.
#include "db.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirelune {

struct Account {
    int64_t id = 0;
    std::string username, phone;
    std::optional<std::string> email, avatar;
    bool admin = false;
    int64_t tokenVersion = 0;
    // The session that changed the password last, and its token version: it stays signed in.
    std::optional<std::string> keptSession;
    std::optional<int64_t> keptVersion;
    int64_t createdAt = 0, updatedAt = 0;

    // Whether a token with these claims still speaks for the account.
    bool accepts(int64_t tokenVersion, const std::string &session) const;
};

class AccountStore {
public:
    explicit AccountStore(Connection &c) : c_(c) {}

    std::optional<Account> byId(int64_t id);
    std::optional<Account> byUsername(const std::string &name);
    std::vector<Account> all(int limit);

    struct Credentials {
        Account account;
        std::string passwordHash;
    };
    // The account a sign-in name means: an exact username wins over a phone number that looks the same.
    std::optional<Credentials> forSignIn(const std::string &name);
    std::optional<std::string> passwordHash(int64_t id);

    enum class Created { Ok, PhoneTaken, NameTaken };
    struct CreateResult {
        Created outcome;
        int64_t id = 0;
    };
    CreateResult create(const std::string &username, const std::string &phone, const std::string &passwordHash,
                        bool admin, int64_t now);

    // A reset ends every session signed before it (the token version moves on); a change ends all
    // but the one that made it (`session` at `sessionVersion`). Both return the new token version,
    // nullopt when there is no such account.
    std::optional<int64_t> resetPassword(const std::string &phone, const std::string &passwordHash, int64_t now);
    std::optional<int64_t> changePassword(int64_t id, const std::string &passwordHash, const std::string &session,
                                          int64_t sessionVersion, int64_t now);

    // Sign-in tries are counted per account, and reserved before the password is checked so that
    // parallel tries cannot all pass the count: failures and checks in progress together stay
    // within `maxFailures`. Locked: that many failures since the first one, until `lockSeconds`
    // after it. Busy: the rest of the allowance is being checked right now.
    enum class Attempt { Reserved, Locked, Busy };
    Attempt reserveSignIn(int64_t id, int64_t now, int maxFailures, int lockSeconds);
    // Ends a reserved try: a success clears the count, a failure keeps it.
    void finishSignIn(int64_t id, bool succeeded);

    enum class Renamed { Ok, NameTaken };
    Renamed updateProfile(int64_t id, const std::string &username, const std::optional<std::string> &email,
                          int64_t now);

    // Events, reminders, records, usage and feedback go with the account.
    void remove(int64_t id);
    void grantAdmin(const std::string &phone);

private:
    Connection &c_;
};

class CodeStore {
public:
    explicit CodeStore(Connection &c) : c_(c) {}

    struct Rules {
        int ttl = 300;            // seconds a code lives
        int resendGap = 60;       // seconds between two codes for one number, whatever became of the last
        int maxAttempts = 5;      // wrong tries that end a code
        int perNumberHour = 5;    // codes sent to one number
        int perNumberDay = 10;
        int perClientMinute = 10; // codes one client address asks for
        int perClientDay = 50;
        int perNetworkMinute = 30; // codes its /24 or /64 asks for
        int perNetworkDay = 300;
        int perMinute = 600;      // codes sent altogether
        // Wrong tries against one number, whatever the code; then it is locked until the oldest
        // of them is a day old.
        int failuresPerDay = 10;
    };
    enum class Issued { Ok, TooSoon, NumberHourly, NumberDaily, ClientBusy, AllBusy };
    // Stores the digest of a new code for the number, unless a limit says no. Sends are counted
    // in their own table, so no limit ends with the code it counted.
    Issued issue(const std::string &phone, const std::string &client, const std::string &network,
                 const std::string &digest, int64_t now, const Rules &rules);

    enum class Checked { Ok, Wrong, Missing, Locked };
    // Compares and spends: a match deletes the code, a miss counts against the code and the number.
    // A number with too many misses is not compared at all (Locked).
    Checked consume(const std::string &phone, const std::string &digest, int64_t now, const Rules &rules);

private:
    Connection &c_;
};

} // namespace mirelune
