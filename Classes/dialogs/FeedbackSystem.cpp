/*
 * Keeps a launch count that decides when an invitation to review or share is due, and turns a
 * filled-in feedback form into one GET request. A form passes through collectRequest and then
 * sendFeedback, which picks the base address, tests it and has buildRequestUrl encode the values.
 * The launch count and the review and share marks live in the user-data store, while INFO_SHOWED
 * and the test address last only for the run. init must count the launch before
 * getCurrentFeedbackType is asked, since a count of 0 also passes the every-fifth test.
 */
#include "Classes/dialogs/FeedbackSystem.h"

#include "Classes/shell/ServiceAddress.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/Application.h"
#include "zelto_settings/BuildSettings.h"

bool FeedbackSystem::INFO_SHOWED = false;
std::string FeedbackSystem::testBase_;

void FeedbackSystem::reset() {
    INFO_SHOWED = false;
    testBase_.clear();
}

void FeedbackSystem::init() { ZeltoUserData::SaveIntData("USAGE", ZeltoUserData::LoadIntData("USAGE", 0) + 1); }

// INFO_SHOWED is only read here, so the answer stays the same during a due run until that flag is
// set. With USAGE at 10, an unset review mark gives 2, a set one with share unset gives 3, and
// both set give 0; at 11 the answer is 0 whatever the marks.
int FeedbackSystem::getCurrentFeedbackType() {
    if (ZeltoUserData::LoadIntData("USAGE", 0) % 5 != 0 || INFO_SHOWED) return kNone;
    if (!ZeltoUserData::LoadBoolData("review", false)) return kReview;
    if (!ZeltoUserData::LoadBoolData("share", false)) return kShare;
    return kNone;
}

std::string FeedbackSystem::percentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    // The byte must be unsigned, because a negative char would index hex out of range. The byte
    // 0xC3 splits into 12 and 3, hence %C3.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string FeedbackSystem::buildRequestUrl(const std::string& base, const Request& r) {
    const std::pair<const char*, std::string> query[] = {
        {"app_package", r.appPackage},
        {"app_version", r.appVersion},
        {"app_language", r.appLanguage},
        {"device_model", r.deviceModel},
        {"device_series", "-"},
        {"device_language", r.deviceLanguage},
        {"platform", "android"},
        {"os_version", r.osVersion},
        {"rating", std::to_string(r.rating)},
        {"name", r.name},
        {"email", r.email},
        {"review", r.review},
    };
    std::string url = base + "/v1/feedback";
    char sep = '?';
    // Only the values are encoded, as the keys are plain literals. The separator is '?' for the
    // first pair and '&' from then on.
    for (const auto& [key, value] : query) {
        url += sep;
        url += key;
        url += '=';
        url += percentEncode(value);
        sep = '&';
    }
    return url;
}

FeedbackSystem::Request FeedbackSystem::collectRequest(int rating, const std::string& name,
                                                       const std::string& email, const std::string& review) {
    Request r;
    r.appPackage = GlobalVar::jniGetPackageName();
    r.appVersion = eng::Application::getVersion();
    r.appLanguage = GlobalVar::getLanguageCode(GlobalVar::language);
    r.deviceModel = GlobalVar::jniGetDeviceModel();
    r.deviceLanguage = GlobalVar::getLanguageCode(-1);
    r.osVersion = GlobalVar::jniGetDeviceOSVersion();
    r.rating = rating;
    r.name = name;
    r.email = email;
    r.review = review;
    return r;
}

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// http:// to the loopback interface, with an optional port and nothing that could hide another
// host (user info, a different name).
bool isLoopbackHttp(const std::string& base) {
    if (!startsWith(base, "http://")) return false;
    std::string rest = base.substr(7);
    size_t end = rest.find('/');
    std::string authority = rest.substr(0, end);
    if (authority.find('@') != std::string::npos) return false;
    for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (!startsWith(authority, host)) continue;
        std::string after = authority.substr(std::char_traits<char>::length(host));
        if (after.empty()) return true;
        // The host name must end here or be followed by a port, so "localhost.example" fails at
        // the dot and "localhost:" for having no digits, while "localhost:8080" passes.
        if (after[0] != ':' || after.size() == 1) return false;
        for (size_t i = 1; i < after.size(); ++i)
            if (after[i] < '0' || after[i] > '9') return false;
        return true;
    }
    return false;
}

} // namespace

std::string FeedbackSystem::serviceBase() {
    return testBase_.empty() ? ServiceAddress::feedback() : testBase_;
}

bool FeedbackSystem::setServiceBaseForTests(const std::string& base) {
    if (!base.empty() && !startsWith(base, "https://") && !isLoopbackHttp(base)) return false;
    testBase_ = base;
    return true;
}

bool FeedbackSystem::isAllowedBase(const std::string& base) {
    if (startsWith(base, "https://") && base.size() > 8) return true;
    // Plain http needs two things at once: the address is the test one or ServiceAddress reports
    // an override, and it points at the loopback interface.
    return ((!testBase_.empty() && base == testBase_) || ServiceAddress::isOverridden()) && isLoopbackHttp(base);
}

bool FeedbackSystem::sendFeedback(const Request& request) {
    std::string base = serviceBase();
    if (!isAllowedBase(base)) {
        // The form carries a name, an e-mail address and free text: never over plain HTTP.
        eng::log("ZELTOLOG | FEEDBACK : not sent, the service address is not HTTPS");
        return false;
    }
    auto* req = new eng::network::HttpRequest();
    req->setUrl(buildRequestUrl(base, request));
    req->setRequestType(eng::network::HttpRequest::Type::GET);
    req->setTag("feedback");
    eng::network::HttpClient::getInstance()->send(req);
    // Gives up the reference held since new; req must not be used after this.
    req->release();
    eng::log("ZELTOLOG | FEEDBACK : sent (rating %d)", request.rating);
    return true;
}
