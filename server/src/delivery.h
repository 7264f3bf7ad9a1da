#pragma once
// Real outbound channels: e-mail over SMTP, and SMS, voice and WeChat through one signed HTTP
// webhook that the operator's carrier adapter answers. Both go out through libcurl.
#include "gateways.h"
#include "security.h"

#include <chrono>
#include <functional>
#include <string>

namespace mirelune {

struct SmtpSettings {
    // smtps://host:port (TLS from the start) or smtp://host:port (STARTTLS required, except to a
    // loopback peer such as a local relay). The user, if any, is taken out of the address.
    std::string url;
    std::string password;
    std::string from; // a bare address: noreply@example.com
    std::chrono::milliseconds timeout{30000};
};

// E-mail reminders: one message per send, in Chinese, MIME-encoded.
class SmtpChannel : public Channel {
public:
    // Throws std::invalid_argument on an address it cannot use.
    explicit SmtpChannel(SmtpSettings s);
    SendResult send(const Notice &n) override;

private:
    SmtpSettings s_;
    std::string url_, user_;
    bool requireTls_ = true;
};

struct WebhookSettings {
    std::string url;    // http:// or https://
    std::string secret; // HMAC-SHA256 key of the signature header
    int tries = 3;
    std::chrono::milliseconds timeout{10000}; // each try
    std::chrono::milliseconds backoff{1000};  // before the second try, doubled after each
};

// One channel ("SMS", "VOICE" or "WECHAT") through the webhook. A send is retried on a 5xx answer,
// a time-out or a failed connection, never on another answer; every try carries the same
// idempotency key, so the receiver can tell a retry from a new reminder.
class WebhookChannel : public SmsGateway {
public:
    // Throws std::invalid_argument on an address or secret it cannot use.
    WebhookChannel(WebhookSettings s, std::string channel);
    SendResult send(const Notice &n) override;
    bool sendCode(const std::string &phone, const std::string &code) override;

    // Carries the lower-case hex HMAC-SHA256 of the body under the secret.
    static constexpr const char *kSignatureHeader = "X-Mirelune-Signature";

private:
    struct Outcome {
        int status = 0;     // HTTP status, 0 when no answer came
        std::string answer; // the answer's body, sanitised and cut short
        std::string error;  // why no answer came
    };
    Outcome post(const std::string &body, const std::string &key, int tries);

    WebhookSettings s_;
    std::string channel_;
    security::Mac mac_; // keyed once with s_.secret
};

// The command-line options of the real channels. Without them the development gateways stay.
struct DeliveryOptions {
    std::string smtpUrl, smtpPasswordFile, smtpFrom;
    std::string webhookUrl, webhookSecretFile;

    // Takes `arg` if it is one of these options (calling `value` for its argument).
    bool take(const std::string &arg, const std::function<std::string()> &value);
    // Puts the configured channels in place of the development ones. Throws std::invalid_argument
    // with a message for the operator when an option is missing, a file unreadable or an address
    // unusable.
    void apply(Gateways &g) const;
    static const char *const kHelp;
};

} // namespace mirelune
