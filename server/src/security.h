#pragma once
// Password hashing, JWT (HS256) and random secrets.
#include <nlohmann/json.hpp>

#include <sodium.h>

#include <cstdint>
#include <optional>
#include <string>

namespace mirelune::security {

void init(); // libsodium start-up; call once before anything else here

// Each hash or check takes 64 MiB for its duration; at most hashSlots() of them run at once
// (half the cores, at most 4), the others wait.
int hashSlots();
std::string hashPassword(const std::string &password);
bool verifyPassword(const std::string &hash, const std::string &password);
// Spends about as long as a real verification, so unknown accounts answer as slowly as known ones.
void dummyVerify(const std::string &password);

// HMAC-SHA256 under one key, its key schedule computed once.
class Mac {
public:
    explicit Mac(const std::string &key);
    std::string operator()(const std::string &data) const; // 32 raw bytes

private:
    crypto_auth_hmacsha256_state keyed_;
};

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
