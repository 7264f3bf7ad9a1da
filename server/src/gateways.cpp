/*
 * Development forms of the outbound channels: each reminder send waits the configured delay,
 * writes one line to the shared LineSink and returns the result a carrier might give, without
 * contacting anything. Gateways::development builds one set for SMS, voice, e-mail and WeChat that
 * shares the sink and delay.
 */
#include "gateways.h"

#include <chrono>

namespace mirelune {

// Login codes are written with no delay and are always reported as taken.
bool DevSmsGateway::sendCode(const std::string &phone, const std::string &code) {
    out_->line("[sms-dev] phone=" + phone + " code=" + code);
    return true;
}

namespace {

// A zero or negative delay returns at once.
void waitLikeACarrier(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

SendResult DevSmsGateway::send(const Notice &n) {
    waitLikeACarrier(sendDelayMs_);
    out_->line("[sms-dev] phone=" + n.phone + " reminder=" + n.eventTitle);
    return {"SENT", "短信已送达", ""};
}

SendResult DevChannel::send(const Notice &n) {
    waitLikeACarrier(sendDelayMs_);
    // Behaviour is chosen by name: e-mail without an address fails and writes no line, voice
    // reports SUBMITTED, and any other name reports SENT.
    if (name_ == "email") {
        if (n.email.empty()) return {"FAILED", "", "用户未设置邮箱"};
        out_->line("[email-dev] to=" + n.email + " reminder=" + n.eventTitle);
        return {"SENT", "邮件已发送", ""};
    }
    if (name_ == "voice") {
        out_->line("[voice-dev] phone=" + n.phone + " reminder=" + n.eventTitle);
        // A call is only handed over; the carrier reports the outcome later.
        return {"SUBMITTED", "已提交运营商", ""};
    }
    out_->line("[" + name_ + "-dev] phone=" + n.phone + " reminder=" + n.eventTitle);
    return {"SENT", "消息已推送", ""};
}

Gateways Gateways::development(std::shared_ptr<LineSink> out, int sendDelayMs) {
    Gateways g;
    g.sms = std::make_shared<DevSmsGateway>(out, sendDelayMs);
    g.voice = std::make_shared<DevChannel>(out, "voice", sendDelayMs);
    g.email = std::make_shared<DevChannel>(out, "email", sendDelayMs);
    g.wechat = std::make_shared<DevChannel>(out, "wechat", sendDelayMs);
    return g;
}

} // namespace mirelune
