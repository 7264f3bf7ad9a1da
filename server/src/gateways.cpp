#include "gateways.h"

namespace mirelune {

void DevSmsGateway::sendCode(const std::string &phone, const std::string &code) {
    out_->line("[sms-dev] phone=" + phone + " code=" + code);
}

SendResult DevSmsGateway::send(const Notice &n) {
    out_->line("[sms-dev] phone=" + n.phone + " reminder=" + n.eventTitle);
    return {"SENT", "短信已送达", ""};
}

SendResult DevChannel::send(const Notice &n) {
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

Gateways Gateways::development(std::shared_ptr<LineSink> out) {
    Gateways g;
    g.sms = std::make_shared<DevSmsGateway>(out);
    g.voice = std::make_shared<DevChannel>(out, "voice");
    g.email = std::make_shared<DevChannel>(out, "email");
    g.wechat = std::make_shared<DevChannel>(out, "wechat");
    return g;
}

} // namespace mirelune
