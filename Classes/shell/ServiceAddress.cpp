#include "Classes/shell/ServiceAddress.h"

#include <regex>

#include "engine/base/Log.h"
#include "zelto_settings/BuildSettings.h"

namespace {
std::string& override_() {
    static std::string o;
    return o;
}
} // namespace

std::string ServiceAddress::content() {
    return override_().empty() ? zelto::settings::contentServiceUrl() : override_();
}

std::string ServiceAddress::feedback() {
    return override_().empty() ? zelto::settings::feedbackServiceUrl() : override_();
}

std::string ServiceAddress::crossPromo() {
    return override_().empty() ? zelto::settings::crossPromoServiceUrl() : override_();
}

bool ServiceAddress::setLoopbackOverride(const std::string& base) {
    static const std::regex loopback(R"(^http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?$)");
    if (!std::regex_match(base, loopback)) {
        eng::log("ServiceAddress: refused %s (only a loopback test server may replace the services)", base.c_str());
        return false;
    }
    override_() = base;
    return true;
}

bool ServiceAddress::isOverridden() { return !override_().empty(); }
