/*
 * Hands out the addresses of the web services and judges whether an address lies on a given
 * domain. One override string shared by the whole process sits in front of the build settings:
 * while it is empty the getters return the settings, and once it is set they build their answer on
 * it. Addresses that have a path keep that path behind the override. The host parsing below
 * supplies the store domain under an override and the left side of the domain comparison.
 */
#include "Classes/shell/ServiceAddress.h"

#include <regex>

#include "engine/base/Log.h"
#include "zelto_settings/BuildSettings.h"

namespace {
// The string is built on first use, so a call made while other static objects are still being set
// up finds it ready. Empty means no override.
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
    // A refused address leaves an earlier override in force.
    if (!std::regex_match(base, loopback)) {
        eng::log("ServiceAddress: refused %s (only a loopback test server may replace the services)", base.c_str());
        return false;
    }
    override_() = base;
    return true;
}

bool ServiceAddress::isOverridden() { return !override_().empty(); }

void ServiceAddress::clearOverride() { override_().clear(); }

namespace {
// The path part (from the first "/", "?" or "#" after the host) of an address; "" when none.
std::string pathOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    const size_t rest = url.find_first_of("/?#", scheme + 3);
    return rest == std::string::npos ? "" : url.substr(rest);
}
} // namespace

std::string ServiceAddress::merchStore() {
    const std::string built = zelto::settings::merchStoreUrl();
    return override_().empty() ? built : override_() + pathOf(built);
}

std::string ServiceAddress::storeDomain() {
    return override_().empty() ? zelto::settings::storeDomain() : hostOf(override_());
}

std::string ServiceAddress::brandPage() {
    const std::string built = zelto::settings::brandPageUrl();
    // A page without a setting stays empty under the override too, whereas the store address above
    // then becomes the bare override.
    if (built.empty() || override_().empty()) return built;
    return override_() + pathOf(built);
}

std::string ServiceAddress::moreAppsExit() {
    const std::string built = zelto::settings::moreAppsExitUrl();
    if (built.empty() || override_().empty()) return built;
    return override_() + pathOf(built);
}

std::string ServiceAddress::hostOf(const std::string& url) {
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return "";
    const std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return "";
    const size_t start = colon + 3;
    // Browsers end the authority at a backslash too.
    const size_t end = url.find_first_of("/?#\\", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host;
    // An IPv6 address has colons of its own, so it ends at the bracket and not at the first colon.
    // The brackets stay in the result.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return "";
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    host = lower(host);
    while (!host.empty() && host.back() == '.') host.pop_back();
    for (char c : host)
        if (c == ' ' || c == '%' || static_cast<unsigned char>(c) < 0x21) return "";
    return host;
}

bool ServiceAddress::hostWithinDomain(const std::string& url, const std::string& domain) {
    std::string d = domain;
    for (char& c : d)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    while (!d.empty() && d.back() == '.') d.pop_back();
    while (!d.empty() && d.front() == '.') d.erase(d.begin());
    const std::string host = hostOf(url);
    if (d.empty() || host.empty()) return false;
    if (host == d) return true;
    // The character before the matching end must be a dot. For shop.store.example (18 characters)
    // under store.example (13) that is position 4.
    return host.size() > d.size() + 1 && host.compare(host.size() - d.size(), d.size(), d) == 0 &&
           host[host.size() - d.size() - 1] == '.';
}
