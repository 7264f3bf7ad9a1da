/*
 * Sends notices out of the process: reminders by e-mail over libcurl's SMTP, and SMS, voice and
 * WeChat reminders plus SMS codes as HMAC-signed JSON POSTs to one webhook address.
 * DeliveryOptions gathers the command-line values through take; apply then checks which options
 * need which, reads the secret files and puts SmtpChannel and WebhookChannel instances into
 * Gateways. Each constructor runs curlInit and validates its settings, throwing invalid_argument
 * on bad ones. Every SMTP send and every webhook attempt makes its own curl handle, so the
 * channels share no curl state between calls. Text from peers passes through sanitised before it
 * lands in a result or a log line.
 */
#include "delivery.h"

#include "calendar.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace mirelune {

namespace {

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Slist = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Called from the constructors, which run before any send thread exists.
void curlInit() {
    // The static local makes curl_global_init run once, on the first call; a failed result is
    // kept, so every later call throws the same error without trying again.
    static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) throw std::runtime_error(std::string("libcurl: ") + curl_easy_strerror(rc));
    security::init(); // channels are made before the App that would otherwise start libsodium
}

Easy newEasy() {
    Easy e(curl_easy_init(), &curl_easy_cleanup);
    if (!e) throw std::runtime_error("libcurl: no handle");
    // Stops libcurl from using signals, which handles driven from threads other than the main one
    // need.
    curl_easy_setopt(e.get(), CURLOPT_NOSIGNAL, 1L);
    return e;
}

// Text from a peer, fit for a record or a log line: valid UTF-8, no control characters, at most
// `limit` bytes.
std::string sanitised(const std::string &in, size_t limit) {
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // The byte count comes from the lead byte: below 0x80 it is 1, 0xC2–0xDF 2, 0xE0–0xEF 3,
        // 0xF0–0xF4 4. Continuation bytes, 0xC0/0xC1 and 0xF5 and above give 0, which marks the
        // byte invalid.
        size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        // A sequence cut off by the end of the input is invalid, as is one whose following bytes
        // are not all 10xxxxxx.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        // Overlong forms and surrogates.
        if (ok && len == 3 && ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0))) ok = false;
        // An F0 lead with a second byte below 0x90 is overlong; an F4 lead with 0x90 or above is
        // past U+10FFFF.
        if (ok && len == 4 && ((c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] >= 0x90))) ok = false;
        std::string piece;
        // Only the bad byte is dropped, so decoding picks up again at the next byte: "a\xC3("
        // becomes "a?(".
        if (!ok) {
            piece = "?";
            len = 1;
        } else if (len == 1 && (c < 0x20 || c == 0x7F)) {
            // A run of control bytes becomes one space, with none at the start: "a\r\nb" becomes
            // "a b".
            piece = (out.empty() || out.back() == ' ') ? "" : " ";
        } else {
            piece.assign(in, i, len);
        }
        // The limit is checked before a whole character is added, so no character is split. The
        // 3-byte ellipsis goes past it, so the result may be up to limit + 3 bytes.
        if (out.size() + piece.size() > limit) {
            out += "…";
            break;
        }
        out += piece;
        i += len;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Keeps the server's last reply line (SMTP replies come through libcurl's header callback).
size_t lastLine(char *data, size_t size, size_t count, void *user) {
    auto *s = static_cast<std::string *>(user);
    const size_t n = size * count;
    // libcurl calls this once per reply line. Each non-empty line overwrites the last, so the
    // final reply survives, cut to 1024 bytes.
    std::string line(data, std::min<size_t>(n, 1024));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) *s = line;
    // Returning anything other than n would make libcurl abort the transfer.
    return n;
}

size_t collect(char *data, size_t size, size_t count, void *user) {
    auto *s = static_cast<std::string *>(user);
    // Only the start of an answer is kept; the rest is read and dropped (the time-out bounds it).
    const size_t n = size * count;
    // At most 4096 bytes are kept in all. Returning the full n lets the transfer carry on.
    if (s->size() < 4096) s->append(data, std::min(n, 4096 - s->size()));
    return n;
}

std::string base64(const std::string &in) {
    // The encoded length includes room for the terminating NUL; the strlen resize below drops it
    // and any slack.
    std::string out(sodium_base64_ENCODED_LEN(in.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(in.data()), in.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// RFC 2047 encoded words of whole UTF-8 characters, each short enough for a folded header line.
std::string encodedWords(const std::string &text) {
    std::string out, chunk;
    auto flush = [&] {
        if (chunk.empty()) return;
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(chunk) + "?=";
        chunk.clear();
    };
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
        // 36 bytes of text become 48 base64 characters, and with "=?UTF-8?B?" and "?=" that makes
        // 60 per word. Each later word starts on a folded line ("\r\n ").
        if (chunk.size() + len > 36) flush();
        chunk.append(text, i, len);
        i += len;
    }
    flush();
    return out;
}

// A bare address that cannot break out of a header or an SMTP command.
bool plainAddress(const std::string &a) {
    const auto at = a.find('@');
    // Needs exactly one '@', neither first nor last, and at most 254 bytes in all.
    if (a.size() > 254 || at == std::string::npos || at == 0 || at + 1 == a.size() || a.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : a)
        if (c <= 0x20 || c == 0x7F || std::strchr("<>()[]\\,;:\"", c)) return false;
    return true;
}

std::string rfc5322Date(std::time_t t) {
    std::tm tm{};
    // Fixed English names and gmtime_r make the result independent of the locale and time zone,
    // hence the literal "+0000".
    gmtime_r(&t, &tm);
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// data is a reference: the string must outlive the transfer that reads it.
struct Upload {
    const std::string &data;
    size_t at = 0;
};

size_t feed(char *buf, size_t size, size_t count, void *user) {
    auto *u = static_cast<Upload *>(user);
    // Copies whatever is left, up to libcurl's buffer size; returning 0 once everything has been
    // fed ends the upload.
    const size_t n = std::min(size * count, u->data.size() - u->at);
    std::memcpy(buf, u->data.data() + u->at, n);
    u->at += n;
    return n;
}

std::string readSecretFile(const std::string &path, const char *option) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    if (!in || !(ss << in.rdbuf())) throw std::invalid_argument(std::string(option) + ": cannot read " + path);
    std::string s = ss.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (s.empty()) throw std::invalid_argument(std::string(option) + ": " + path + " is empty");
    return s;
}

} // namespace

// --- E-mail ---

SmtpChannel::SmtpChannel(SmtpSettings s) : s_(std::move(s)) {
    curlInit();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    // Parsing goes through libcurl's own URL parser, so later transfers read the address the same
    // way.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, s_.url.c_str(), 0) != CURLUE_OK)
        throw std::invalid_argument("--smtp: not an address");
    auto part = [&](CURLUPart what, unsigned flags = 0) -> std::optional<std::string> {
        char *v = nullptr;
        if (curl_url_get(u.get(), what, &v, flags) != CURLUE_OK || !v) return std::nullopt;
        std::string out = v;
        curl_free(v);
        return out;
    };
    const std::string scheme = part(CURLUPART_SCHEME).value_or("");
    if (scheme != "smtp" && scheme != "smtps") throw std::invalid_argument("--smtp: the address must start with smtps:// or smtp://");
    if (part(CURLUPART_PASSWORD)) throw std::invalid_argument("--smtp: the password goes in --smtp-password-file, not in the address");
    // The user is URL-decoded, so "a%40b" becomes "a@b" for the login.
    user_ = part(CURLUPART_USER, CURLU_URLDECODE).value_or("");
    // A user and a password file must be given together.
    if (!user_.empty() && s_.password.empty()) throw std::invalid_argument("--smtp: a user needs --smtp-password-file");
    if (user_.empty() && !s_.password.empty()) throw std::invalid_argument("--smtp-password-file: the address names no user");
    const std::string host = part(CURLUPART_HOST).value_or("");
    // Loopback means "localhost", any host starting with "127." or "[::1]".
    const bool loopback = host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]";
    // Without TLS a password or a reminder would cross the network in clear; a local relay is the
    // one peer it may go to unencrypted.
    requireTls_ = !loopback;
    // The user is removed from the stored URL; the credentials go separately through
    // CURLOPT_USERNAME and CURLOPT_PASSWORD.
    curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
    url_ = part(CURLUPART_URL).value_or("");
    if (!plainAddress(s_.from)) throw std::invalid_argument("--smtp-from: not a plain address: " + s_.from);
}

SendResult SmtpChannel::send(const Notice &n) {
    if (n.email.empty()) return {"FAILED", "", "用户未设置邮箱"};
    if (!plainAddress(n.email)) return {"FAILED", "", "邮箱地址无效"};
    const std::string title = sanitised(n.eventTitle, 200);
    const std::string body = n.text + "\r\n\r\n此邮件由 Mirelune 提醒服务自动发送，请勿直接回复。\r\n";
    std::string encodedBody;
    const std::string b64 = base64(body);
    // The base64 body is split into lines of 76 characters, each ended by CRLF.
    for (size_t i = 0; i < b64.size(); i += 76) encodedBody += b64.substr(i, 76) + "\r\n";
    // plainAddress has already guaranteed exactly one '@' in s_.from, so the domain is never
    // empty.
    const std::string domain = s_.from.substr(s_.from.find('@') + 1);
    const std::string message = "Date: " + rfc5322Date(std::time(nullptr)) + "\r\n" +
                                "From: " + encodedWords("Mirelune 提醒") + " <" + s_.from + ">\r\n" +
                                "To: <" + n.email + ">\r\n" +
                                "Subject: " + encodedWords("【Mirelune】提醒：" + title) + "\r\n" +
                                "Message-ID: <" + security::randomHex(16) + "@" + domain + ">\r\n" +
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: base64\r\n"
                                "\r\n" +
                                encodedBody;

    Easy e = newEasy();
    CURL *c = e.get();
    char err[CURL_ERROR_SIZE] = "";
    // up points at message, which lives until send returns, that is, past curl_easy_perform.
    Upload up{message};
    Slist rcpt(curl_slist_append(nullptr, ("<" + n.email + ">").c_str()), &curl_slist_free_all);
    const std::string mailFrom = "<" + s_.from + ">";
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    // CURLUSESSL_ALL fails the send when TLS cannot be set up; CURLUSESSL_TRY lets a loopback
    // relay go unencrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(requireTls_ ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!user_.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, s_.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, feed);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    std::string reply;
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, lastLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s_.timeout.count()));
    // The same value bounds both the connect and the whole transfer, so a send never takes longer
    // than s_.timeout.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(s_.timeout.count()));
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return {"SENT", reply.empty() ? "邮件已发送" : sanitised(reply, 300), ""};

    // The server's own words when it refused; libcurl's when it did not get that far.
    const std::string detail = sanitised(!reply.empty() && reply[0] >= '4' ? reply : *err ? err : curl_easy_strerror(rc), 300);
    // Each group of curl codes gets one reason; any code not listed counts as a refusal by the
    // server.
    const char *why = rc == CURLE_LOGIN_DENIED           ? "邮件服务器拒绝登录"
                      : rc == CURLE_OPERATION_TIMEDOUT    ? "邮件服务器响应超时"
                      : rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ? "无法连接邮件服务器"
                      : rc == CURLE_USE_SSL_FAILED        ? "邮件服务器不支持加密连接"
                      : rc == CURLE_SEND_FAIL_REWIND || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR ? "与邮件服务器的连接中断"
                                                          : "邮件服务器拒绝发送";
    return {"FAILED", detail, why};
}

// --- Webhook ---

WebhookChannel::WebhookChannel(WebhookSettings s, std::string channel)
    : s_(std::move(s)), channel_(std::move(channel)), mac_(s_.secret) {
    curlInit();
    if (s_.url.rfind("https://", 0) != 0 && s_.url.rfind("http://", 0) != 0)
        throw std::invalid_argument("--webhook-url: the address must start with https:// or http://");
    if (s_.secret.size() < 16) throw std::invalid_argument("--webhook-secret-file: the secret must be at least 16 bytes");
    // A tries value of zero or less is raised to 1, so post always makes at least one attempt.
    if (s_.tries < 1) s_.tries = 1;
}

WebhookChannel::Outcome WebhookChannel::post(const std::string &body, const std::string &key, int tries) {
    // The signature covers the exact body bytes. Retries resend the same body and key, so the
    // receiver can both check them and drop duplicates.
    const std::string sig = std::string(kSignatureHeader) + ": " + security::toHex(mac_(body));
    const std::string idem = "Idempotency-Key: " + key;
    Slist headers(nullptr, &curl_slist_free_all);
    // The empty "Expect:" header stops libcurl from sending "Expect: 100-continue" and waiting for
    // the server before sending the body.
    for (const std::string &h : {std::string("Content-Type: application/json; charset=utf-8"), sig, idem,
                                 std::string("Expect:")})
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    // A local copy doubles after each failed attempt: with a 500 ms backoff and 3 tries, the waits
    // are 500 ms, then 1 s.
    auto backoff = s_.backoff;
    Outcome out;
    for (int attempt = 1;; ++attempt) {
        Easy e = newEasy();
        CURL *c = e.get();
        char err[CURL_ERROR_SIZE] = "";
        std::string answer;
        curl_easy_setopt(c, CURLOPT_URL, s_.url.c_str());
        // Limits the handle to HTTP and HTTPS.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_USERAGENT, "mirelune-server");
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s_.timeout.count()));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(s_.timeout.count()));
        const CURLcode rc = curl_easy_perform(c);
        long status = 0;
        // status stays 0 when the transfer itself failed, which is how the retry test and send
        // tell a transport failure apart.
        if (rc == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        out = Outcome{int(status), sanitised(answer, 500), ""};
        if (rc != CURLE_OK) {
            out.answer = sanitised(*err ? err : curl_easy_strerror(rc), 300);
            out.error = rc == CURLE_OPERATION_TIMEDOUT ? "网关响应超时" : "无法连接网关";
        }
        // A time-out, a failed connection or a server error may pass; any other answer is final.
        const bool again = status == 0 || status >= 500;
        if (!again || attempt >= tries) return out;
        std::this_thread::sleep_for(backoff);
        backoff *= 2;
    }
}

SendResult WebhookChannel::send(const Notice &n) {
    nlohmann::ordered_json j;
    j["purpose"] = "REMINDER";
    j["channel"] = channel_;
    j["recipient"] = n.phone;
    j["text"] = n.text;
    j["eventId"] = n.eventId;
    j["eventTitle"] = n.eventTitle;
    j["reminderConfigId"] = n.reminderConfigId;
    j["fireAt"] = cal::isoLocal(n.fireAt);
    // Each send gets a new key, so two sends of one reminder are separate requests, while post's
    // retries of one send share it.
    const std::string key = security::randomHex(16);
    j["idempotencyKey"] = key;
    // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing.
    const std::string body = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const Outcome o = post(body, key, s_.tries);
    if (o.status >= 200 && o.status < 300) {
        const std::string detail = o.answer.empty() ? "HTTP " + std::to_string(o.status) : o.answer;
        // A call is only handed over; whether it was answered comes later.
        return {channel_ == "VOICE" ? "SUBMITTED" : "SENT", detail, ""};
    }
    // The suffix goes only on the two outcomes below that are retried until the last attempt,
    // where s_.tries is the true count.
    const std::string tried = s_.tries > 1 ? "，已尝试" + std::to_string(s_.tries) + "次" : "";
    if (o.status == 0) return {"FAILED", o.answer, o.error + tried};
    if (o.status >= 500) return {"FAILED", o.answer, "网关错误 (HTTP " + std::to_string(o.status) + ")" + tried};
    // A 4xx or 3xx answer is not retried, so no attempt count is shown.
    return {"FAILED", o.answer, "网关拒绝发送 (HTTP " + std::to_string(o.status) + ")"};
}

bool WebhookChannel::sendCode(const std::string &phone, const std::string &code) {
    nlohmann::ordered_json j;
    j["purpose"] = "VERIFICATION_CODE";
    j["channel"] = channel_;
    j["recipient"] = phone;
    j["text"] = "【Mirelune】您的验证码是" + code + "，请勿告诉他人。";
    j["code"] = code;
    const std::string key = security::randomHex(16);
    j["idempotencyKey"] = key;
    // The person is waiting on the request: one retry at most.
    const Outcome o = post(j.dump(), key, std::min(s_.tries, 2));
    if (o.status >= 200 && o.status < 300) return true;
    // The answer may repeat the code; only the status is logged.
    std::cerr << "verification SMS to " << phone << " not delivered: "
              << (o.status ? "HTTP " + std::to_string(o.status) : o.error) << std::endl;
    return false;
}

// --- Options ---

const char *const DeliveryOptions::kHelp = R"(  --smtp URL               send e-mail reminders over SMTP: smtps://USER@HOST:PORT (TLS), or
                           smtp://USER@HOST:PORT (STARTTLS required unless HOST is loopback);
                           default: the development gateway, which only logs
  --smtp-password-file FILE  the SMTP user's password (first line)
  --smtp-from ADDRESS      sender address of reminder e-mails; required with --smtp
  --webhook-url URL        send SMS, voice and WeChat reminders (and SMS codes) as signed JSON
                           POSTs to URL; default: the development gateways
  --webhook-secret-file FILE
                           key of the X-Mirelune-Signature header (hex HMAC-SHA256 of the body);
                           at least 16 bytes, required with --webhook-url
)";

// value() is called only for one of the five options, so an unknown argument consumes nothing.
bool DeliveryOptions::take(const std::string &arg, const std::function<std::string()> &value) {
    std::string *slot = arg == "--smtp"                 ? &smtpUrl
                        : arg == "--smtp-password-file" ? &smtpPasswordFile
                        : arg == "--smtp-from"          ? &smtpFrom
                        : arg == "--webhook-url"        ? &webhookUrl
                        : arg == "--webhook-secret-file" ? &webhookSecretFile
                                                         : nullptr;
    if (slot) *slot = value();
    return slot != nullptr;
}

void DeliveryOptions::apply(Gateways &g) const {
    // Each dependent option is rejected without its main one before any file is read.
    if (smtpUrl.empty() && (!smtpPasswordFile.empty() || !smtpFrom.empty()))
        throw std::invalid_argument("--smtp-password-file and --smtp-from need --smtp");
    if (webhookUrl.empty() && !webhookSecretFile.empty()) throw std::invalid_argument("--webhook-secret-file needs --webhook-url");
    if (!smtpUrl.empty()) {
        if (smtpFrom.empty()) throw std::invalid_argument("--smtp needs --smtp-from");
        SmtpSettings s;
        s.url = smtpUrl;
        s.from = smtpFrom;
        if (!smtpPasswordFile.empty()) {
            s.password = readSecretFile(smtpPasswordFile, "--smtp-password-file");
            // Only the first line is the password: a file "pw\nnote" gives "pw".
            s.password = s.password.substr(0, s.password.find('\n'));
        }
        g.email = std::make_shared<SmtpChannel>(std::move(s));
    }
    if (!webhookUrl.empty()) {
        if (webhookSecretFile.empty()) throw std::invalid_argument("--webhook-url needs --webhook-secret-file");
        WebhookSettings s;
        s.url = webhookUrl;
        s.secret = readSecretFile(webhookSecretFile, "--webhook-secret-file");
        // The three channels get copies of the same settings and differ only in the channel name
        // placed in each body. Gateways members for options not given are left as they were.
        g.sms = std::make_shared<WebhookChannel>(s, "SMS");
        g.voice = std::make_shared<WebhookChannel>(s, "VOICE");
        g.wechat = std::make_shared<WebhookChannel>(s, "WECHAT");
    }
}

} // namespace mirelune
