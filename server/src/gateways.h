#pragma once
// Outbound channels and their development forms, which only write a line (the real ones are in
// delivery.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace mirelune {

// Where development gateways write. Thread-safe, one flushed line per call.
class LineSink {
public:
    explicit LineSink(std::function<void(const std::string &)> write) : write_(std::move(write)) {}
    void line(const std::string &s) {
        std::lock_guard lk(mu_);
        write_(s);
    }

private:
    std::mutex mu_;
    std::function<void(const std::string &)> write_;
};

struct Notice {
    std::string phone;
    std::string email;
    std::string eventTitle;
    std::string text;
    // Which firing this is: with the channel, names one send however often it is retried.
    int64_t eventId = 0;
    int64_t reminderConfigId = 0;
    int64_t fireAt = 0;
};

struct SendResult {
    std::string status; // "SENT", "SUBMITTED" or "FAILED"
    std::string detail; // carrier's answer, shown as the channel result
    std::string error;  // why it failed
};

class Channel {
public:
    virtual ~Channel() = default;
    virtual SendResult send(const Notice &n) = 0;
};

class SmsGateway : public Channel {
public:
    // Whether the carrier took the message.
    virtual bool sendCode(const std::string &phone, const std::string &code) = 0;
};

// Development SMS: prints the number and the code so people and tests can read it.
class DevSmsGateway : public SmsGateway {
public:
    explicit DevSmsGateway(std::shared_ptr<LineSink> out, int sendDelayMs = 0)
        : out_(std::move(out)), sendDelayMs_(sendDelayMs) {}
    bool sendCode(const std::string &phone, const std::string &code) override;
    SendResult send(const Notice &n) override;

private:
    std::shared_ptr<LineSink> out_;
    int sendDelayMs_;
};

// Development voice, e-mail and WeChat channels: log and report what a carrier would.
class DevChannel : public Channel {
public:
    DevChannel(std::shared_ptr<LineSink> out, std::string name, int sendDelayMs = 0)
        : out_(std::move(out)), name_(std::move(name)), sendDelayMs_(sendDelayMs) {}
    SendResult send(const Notice &n) override;

private:
    std::shared_ptr<LineSink> out_;
    std::string name_;
    int sendDelayMs_;
};

struct Gateways {
    std::shared_ptr<SmsGateway> sms;
    std::shared_ptr<Channel> voice;
    std::shared_ptr<Channel> email;
    std::shared_ptr<Channel> wechat;

    // `sendDelayMs`: each reminder send waits this long first, as a carrier's answer would.
    static Gateways development(std::shared_ptr<LineSink> out, int sendDelayMs = 0);
};

} // namespace mirelune
