/*
 * Wraps libsodium for password hashing, HMAC-SHA256, random secrets and URL-safe base64, and
 * builds HS256 JWTs on top of these. Password work is rationed by a process-wide counting
 * semaphore. A HashTurn holds one slot of it, and hashPassword, verifyPassword and dummyVerify
 * each take a turn by reference, so none of them can run without a slot. Mac computes the keyed
 * HMAC state once and copies it for each message; signJwt and verifyJwt both sign the header and
 * payload text through it. init must run first, because libsodium has to be started before use.
 */
#include "security.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace mirelune::security {

// sodium_init returns 1 when it has already run, so only a negative result is an error and
// repeated calls pass.
void init() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
}

int hashSlots() {
    // Computed once: 8 hardware threads give 4 slots, 2 give 1, and a reported 0 is clamped up to
    // 1.
    static const int n = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
    return n;
}

namespace {

// The semaphore's maximum is 64, but hashSlots returns at most 4, so the gate starts with 1 to 4
// free slots.
std::counting_semaphore<64> &hashGate() {
    static std::counting_semaphore<64> gate(hashSlots());
    return gate;
}

// Uses libsodium's interactive limits. The result is a NUL-terminated string that also carries the
// salt and parameters, so verification needs nothing else.
std::string hashNow(const std::string &password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing");
    return out;
}

} // namespace

// Returns no turn instead of blocking when every slot is busy, so a caller never waits here.
std::optional<HashTurn> HashTurn::tryTake() {
    if (!hashGate().try_acquire()) return std::nullopt;
    return HashTurn();
}

HashTurn HashTurn::wait() {
    hashGate().acquire();
    return HashTurn();
}

// A moved-from turn has held_ false and releases nothing, so each acquired slot is released once.
HashTurn::~HashTurn() {
    if (held_) hashGate().release();
}

std::string hashPassword(const HashTurn &, const std::string &password) { return hashNow(password); }

bool verifyPassword(const HashTurn &, const std::string &hash, const std::string &password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The verify result is discarded; only the time it takes matters.
void dummyVerify(const HashTurn &turn, const std::string &password) {
    // Made once, by the first unknown name, within that caller's turn.
    static const std::string dummy = hashNow("mirelune-dummy-password-1");
    (void)verifyPassword(turn, dummy, password);
}

// Each byte becomes two characters, high nibble first: 0xA7 gives "a7".
std::string toHex(const std::string &raw) {
    static const char *hex = "0123456789abcdef";
    std::string out;
    out.reserve(raw.size() * 2);
    for (unsigned char c : raw) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return toHex(raw);
}

// randombytes_uniform(10) draws without modulo bias, so each digit is equally likely. An n of zero
// or less gives an empty string.
std::string randomDigits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char('0' + randombytes_uniform(10));
    return s;
}

// The key is absorbed once here. operator() works on a copy of this state, so the stored state is
// never changed and one Mac can sign many messages.
Mac::Mac(const std::string &key) {
    crypto_auth_hmacsha256_init(&keyed_, reinterpret_cast<const unsigned char *>(key.data()), key.size());
}

std::string Mac::operator()(const std::string &data) const {
    crypto_auth_hmacsha256_state st = keyed_;
    unsigned char out[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    crypto_auth_hmacsha256_final(&st, out);
    return std::string(reinterpret_cast<char *>(out), sizeof(out));
}

// The phone is part of the MAC input, so the same code sent to two numbers gives two different
// digests.
std::string codeDigest(const Mac &mac, const std::string &phone, const std::string &code) {
    return base64UrlEncode(mac("sms:" + phone + ":" + code));
}

// Strings of different lengths return false at once; only equal-length contents are compared in
// constant time.
bool constantTimeEquals(const std::string &a, const std::string &b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Unpadded URL-safe base64. Each 3 bytes give 4 characters, a trailing single byte gives 2 and a
// trailing pair gives 3, so a 32-byte MAC encodes to 43 characters.
std::string base64UrlEncode(const std::string &in) {
    static const char *tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += tbl[v >> 18 & 63]; out += tbl[v >> 12 & 63]; out += tbl[v >> 6 & 63]; out += tbl[v & 63];
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += tbl[v >> 18 & 63]; out += tbl[v >> 12 & 63];
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += tbl[v >> 18 & 63]; out += tbl[v >> 12 & 63]; out += tbl[v >> 6 & 63];
    }
    return out;
}

// Accepts unpadded input only. A length of 4k+1 cannot come from whole bytes, and '=' or any other
// character outside the alphabet gives nullopt.
std::optional<std::string> base64UrlDecode(const std::string &in) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '-') return 62;
        if (c == '_') return 63;
        return -1;
    };
    if (in.size() % 4 == 1) return std::nullopt;
    std::string out;
    unsigned buf = 0;
    int bits = 0;
    for (char c : in) {
        int v = val(c);
        if (v < 0) return std::nullopt;
        buf = buf << 6 | unsigned(v);
        bits += 6;
        // Once 8 or more bits are pending, the top 8 of them form the next byte. Leftover bits
        // under 8 at the end produce nothing.
        if (bits >= 8) {
            bits -= 8;
            out += char(buf >> bits & 0xFF);
        }
    }
    return out;
}

// Built once at start-up, so the header that is signed and compared is byte-for-byte the same for
// every token.
static const std::string kHeader = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");

// ordered_json keeps the payload keys in insertion order. sid is left out entirely when the
// session is empty.
std::string signJwt(const Mac &mac, const Claims &c, const std::string &subject) {
    nlohmann::ordered_json p;
    p["sub"] = subject;
    p["userId"] = c.userId;
    p["iat"] = c.iat;
    p["exp"] = c.exp;
    p["tv"] = c.tokenVersion;
    if (!c.session.empty()) p["sid"] = c.session;
    std::string signingInput = kHeader + "." + base64UrlEncode(p.dump());
    return signingInput + "." + base64UrlEncode(mac(signingInput));
}

JwtResult verifyJwt(const Mac &mac, const std::string &token, int64_t now) {
    JwtResult r;
    // Every early return leaves error at its default, Malformed, with empty claims.
    if (token.size() > 4096) return r;
    auto d1 = token.find('.');
    if (d1 == std::string::npos) return r;
    auto d2 = token.find('.', d1 + 1);
    // Exactly two dots are required, separating header, payload and signature.
    if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos) return r;
    // Only our own header is accepted: no "none", no other algorithm.
    if (token.compare(0, d1, kHeader) != 0) return r;
    auto sig = base64UrlDecode(token.substr(d2 + 1));
    if (!sig) return r;
    // The MAC is compared before the payload is decoded, so a payload is parsed only once its
    // signature matches.
    if (!constantTimeEquals(*sig, mac(token.substr(0, d2)))) {
        r.error = JwtError::BadSignature;
        return r;
    }
    auto payload = base64UrlDecode(token.substr(d1 + 1, d2 - d1 - 1));
    if (!payload) return r;
    auto j = nlohmann::json::parse(*payload, nullptr, false);
    if (!j.is_object()) return r;
    for (const char *k : {"userId", "iat", "exp", "tv"})
        if (!j.contains(k) || !j[k].is_number_integer()) return r;
    if (j.contains("sid") && !j["sid"].is_string()) return r;
    r.claims = {j["userId"].get<int64_t>(), j["iat"].get<int64_t>(), j["exp"].get<int64_t>(), j["tv"].get<int64_t>(),
                j.value("sid", std::string())};
    // Expired tokens still return their claims, and an exp equal to now already counts as expired.
    r.error = now >= r.claims.exp ? JwtError::Expired : JwtError::None;
    return r;
}

} // namespace mirelune::security
