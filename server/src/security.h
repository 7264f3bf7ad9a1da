#pragma once
// Password hashing, JWT (HS256) and random secrets.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace mirelune::security {

void init(); // libsodium start-up; call once before anything else here

std::string hashPassword(const std::string &password);
bool verifyPassword(const std::string &hash, const std::string &password);
// Spends about as long as a real verification, so unknown accounts answer as slowly as known ones.
void dummyVerify(const std::string &password);

std::string randomHex(size_t bytes);
std::string randomDigits(int n);
// Keyed hash of an SMS code so the table never holds a usable code.
std::string codeDigest(const std::string &key, const std::string &phone, const std::string &code);
bool constantTimeEquals(const std::string &a, const std::string &b);

struct Claims {
    int64_t userId = 0;
    int64_t iat = 0;
    int64_t exp = 0;
    int64_t tokenVersion = 0;
};

std::string signJwt(const std::string &key, const Claims &c, const std::string &subject);

enum class JwtError { None, Malformed, BadSignature, Expired };
struct JwtResult {
    JwtError error = JwtError::Malformed;
    Claims claims;
};
JwtResult verifyJwt(const std::string &key, const std::string &token, int64_t now);

std::string base64UrlEncode(const std::string &in);
std::optional<std::string> base64UrlDecode(const std::string &in);

} // namespace mirelune::security
