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
    int64_t createdAt = 0, updatedAt = 0;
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

    // A reset ends every session signed before it (the token version moves on). Both return the
    // token version, nullopt when there is no such account.
    std::optional<int64_t> resetPassword(const std::string &phone, const std::string &passwordHash, int64_t now);
    std::optional<int64_t> changePassword(int64_t id, const std::string &passwordHash, int64_t now);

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
        int ttl = 300;       // seconds a code lives
        int resendGap = 60;  // seconds between two codes for one number
        int maxAttempts = 5; // wrong tries that end a code
    };
    enum class Issued { Ok, TooSoon };
    // Stores the digest of a new code for the number, unless the previous one is too recent.
    Issued issue(const std::string &phone, const std::string &digest, int64_t now, const Rules &rules);

    enum class Checked { Ok, Wrong, Missing };
    // Compares and spends: a match deletes the code, a miss counts against it.
    Checked consume(const std::string &phone, const std::string &digest, int64_t now, const Rules &rules);

private:
    Connection &c_;
};

} // namespace mirelune
