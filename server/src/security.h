#pragma once
// Password hashing, JWT (HS256) and random secrets.
#include <nlohmann/json.hpp>

#include <sodium.h>

#include <cstdint>
#include <optional>
#include <string>

namespace mirelune::security {

void init(); // libsodium start-up; call once before anything else here

// Each hash or check takes 64 MiB and a core for its duration; at most hashSlots() of them run at
// once (half the cores, at most 4). A turn is one of those slots: requests take one without waiting
// (a request worker must never queue behind the gate), start-up work may wait for one.
int hashSlots();
class HashTurn {
public:
    static std::optional<HashTurn> tryTake(); // none while every slot is busy
    static HashTurn wait();
    HashTurn(HashTurn &&o) noexcept : held_(o.held_) { o.held_ = false; }
    HashTurn &operator=(HashTurn &&) = delete;
    ~HashTurn();

private:
    HashTurn() = default;
    bool held_ = true;
};
std::string hashPassword(const HashTurn &, const std::string &password);
bool verifyPassword(const HashTurn &, const std::string &hash, const std::string &password);
// A check against a hash made like every account's, so unknown accounts answer as slowly as known ones.
void dummyVerify(const HashTurn &, const std::string &password);

// HMAC-SHA256 under one key, its key schedule computed once.
class Mac {
public:
    explicit Mac(const std::string &key);
    std::string operator()(const std::string &data) const; // 32 raw bytes

private:
    crypto_auth_hmacsha256_state keyed_;
};

std::string toHex(const std::string &raw); // lower case
std::string randomHex(size_t bytes);
std::string randomDigits(int n);
// Keyed hash of an SMS code so the table never holds a usable code.
std::string codeDigest(const Mac &mac, const std::string &phone, const std::string &code);
bool constantTimeEquals(const std::string &a, const std::string &b);

struct Claims {
    int64_t userId = 0;
    int64_t iat = 0;
    int64_t exp = 0;
    int64_t tokenVersion = 0;
    std::string session; // one sign-in and its renewals; empty in tokens from before sessions had ids
};

std::string signJwt(const Mac &mac, const Claims &c, const std::string &subject);
inline std::string signJwt(const std::string &key, const Claims &c, const std::string &subject) {
    return signJwt(Mac(key), c, subject);
}

enum class JwtError { None, Malformed, BadSignature, Expired };
struct JwtResult {
    JwtError error = JwtError::Malformed;
    Claims claims;
};
JwtResult verifyJwt(const Mac &mac, const std::string &token, int64_t now);

std::string base64UrlEncode(const std::string &in);
std::optional<std::string> base64UrlDecode(const std::string &in);

} // namespace mirelune::security
