/*
 * Answers the game's bridge calls on the desktop from a settings object and keeps the analytics it
 * sends. installDesktopHost layers settings files and environment variables through applyOne, then
 * hands a DesktopHost to the bridge. Each call method picks its answer by class and method name;
 * calls to the two known wrappers that match nothing go to unanswered and return false, zero or
 * empty text where a value is due. Analytics parameters collect in a pending record until logEvent
 * names it, and it then goes to a queue in memory and a file of JSON lines. One mutex guards the
 * pending record, the queue and the set of reported names.
 */
#include "host/desktop/DesktopHost.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <vorbis/vorbisfile.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classes/host/backend/UrlOpener.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "zelto_settings/BuildSettings.h"

using zelto::host::HostArg;
using zelto::host::HostArgs;

namespace zelto::desktop {
namespace {

// Text that is all whitespace moves b up to e, so the result is empty and no index passes the end.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Case does not matter, so "YES" and "on" both give true. On an unknown word out keeps its old
// value, which lets a bad setting leave the earlier one in force.
bool parseBool(const std::string& v, bool& out) {
    std::string l = lower(v);
    if (l == "1" || l == "true" || l == "yes" || l == "on") return out = true, true;
    if (l == "0" || l == "false" || l == "no" || l == "off") return out = false, true;
    return false;
}

// The whole text must be a decimal number: "12x" stops with end at the x and is refused. out is
// written only on success.
bool parseInt(const std::string& v, int& out) {
    if (v.empty()) return false;
    // long long: a 32-bit long would saturate an out-of-range value to a valid-looking INT_MAX.
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE from an
    // earlier call would refuse a good number.
    errno = 0;
    long long n = std::strtoll(v.c_str(), &end, 10);
    // 3000000000 fits a long long without ERANGE, so the comparison with INT_MAX is what refuses
    // it.
    if (*end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
    out = static_cast<int>(n);
    return true;
}

// The names applyEnvironment looks up. A new setting needs an entry here as well as a branch in
// applyOne; with the branch alone it would work in files but not from the environment.
const char* const kKeys[] = {"package_name", "version", "device_model", "os_version", "language",
                             "tablet",       "hms",     "capability",   "network"};

// Applies one setting; false for an unknown key or a bad value.
bool applyOne(const std::string& key, const std::string& value, DesktopHostSettings& s) {
    // The comma operator stores the value and then returns true; text settings take whatever they
    // are given, even an empty value.
    if (key == "package_name") return s.packageName = value, true;
    if (key == "version") return s.version = value, true;
    if (key == "device_model") return s.deviceModel = value, true;
    if (key == "os_version") return s.osVersion = value, true;
    if (key == "language") return s.languageCode = value, true;
    if (key == "tablet") return parseBool(value, s.tablet);
    if (key == "hms") return parseBool(value, s.hmsAvailable);
    if (key == "network") return parseBool(value, s.networkUp);
    if (key == "capability") return parseInt(value, s.capabilityCode);
    return false;
}

// A missing argument and one that does not hold a string both give empty text, so callers need not
// check the count or type first.
std::string argText(const HostArgs& args, size_t i) {
    if (i < args.size())
        if (const auto* s = std::get_if<std::string>(&args[i])) return *s;
    return "";
}

// Percent-encodes every byte outside the unreserved set, so a value cannot end the query parameter
// early: "a b&c" becomes "a%20b%26c". Bytes are taken as unsigned because a negative char would
// make c >> 4 a negative index into hex.
std::string queryValue(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A read cursor over bytes it does not own; the Data must outlive it. pos stays between 0 and the
// data size, which oggRead relies on when it subtracts.
struct MemoryOgg {
    const eng::Data* data;
    size_t pos = 0;
};

// Follows fread: the result counts items, not bytes, and is short at the end of the data. With
// size 1, n 4096 and 100 bytes left it copies 100 and returns 100; the next call returns 0, which
// means end of file.
size_t oggRead(void* ptr, size_t size, size_t n, void* src) {
    auto* m = static_cast<MemoryOgg*>(src);
    if (size == 0) return 0;
    size_t want = size * n;
    size_t left = m->data->size() - m->pos;
    size_t take = want < left ? want : left;
    std::memcpy(ptr, m->data->data() + m->pos, take);
    m->pos += take;
    return take / size;
}

// Follows fseek: 0 on success, -1 on a target outside the data, with the position left as it was.
int oggSeek(void* src, ogg_int64_t off, int whence) {
    auto* m = static_cast<MemoryOgg*>(src);
    long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long long>(m->pos)
                                                                 : static_cast<long long>(m->data->size());
    long long to = base + off;
    // A target equal to the size is allowed, since vorbisfile seeks to the end and asks oggTell
    // for the position to learn the length.
    if (to < 0 || to > static_cast<long long>(m->data->size())) return -1;
    m->pos = static_cast<size_t>(to);
    return 0;
}

long oggTell(void* src) { return static_cast<long>(static_cast<MemoryOgg*>(src)->pos); }

} // namespace

// Takes one "key = value" per line; blank lines and lines starting with # are skipped. A bad line
// is logged and passed over without stopping the rest, and a later line for the same key wins.
void applySettingsText(const std::string& text, DesktopHostSettings& s) {
    size_t pos = 0;
    int lineNo = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        // Steps over the newline. After the last line this gives size + 1, which ends the loop;
        // text ending in a newline gets one more pass with an empty line, which is skipped.
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        // Only the first = splits the line, so "version = 1=2" sets version to "1=2".
        size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? line : trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
        if (eq == std::string::npos || !applyOne(key, value, s))
            eng::log("desktop host: settings line %d ignored (%s)", lineNo, key.c_str());
    }
}

// False means only that the file could not be opened; bad lines inside it are logged and still
// give true. The binary read keeps any carriage returns, which trim removes later.
bool loadSettingsFile(const std::string& path, DesktopHostSettings& s) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    applySettingsText(text, s);
    return true;
}

// Builds each variable name from the key in capitals, so os_version is read from
// ZELTO_HOST_OS_VERSION. An unset variable changes nothing, while one set to empty text clears a
// text setting and is refused for a number or a flag.
void applyEnvironment(DesktopHostSettings& s) {
    for (const char* key : kKeys) {
        std::string name = "ZELTO_HOST_";
        for (const char* k = key; *k; ++k) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*k)));
        if (const char* v = std::getenv(name.c_str()))
            if (!applyOne(key, trim(v), s)) eng::log("desktop host: %s ignored (bad value)", name.c_str());
    }
}

// Parameters are written as pairs in an array, not as object members, which keeps their order and
// any repeated names: {"event":"win","params":[["level",3],["mode","hard"]]}. The writer escapes
// newlines inside strings, so a record stays on one line; the caller adds the line end.
std::string analyticsJsonLine(const AnalyticsRecord& r) {
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    w.StartObject();
    w.Key("event");
    w.String(r.event.c_str(), static_cast<rapidjson::SizeType>(r.event.size()));
    w.Key("params");
    w.StartArray();
    for (const auto& [k, v] : r.params) {
        w.StartArray();
        w.String(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
        // A value that is not an int must be a string, as std::get throws on any other type.
        if (const int* i = std::get_if<int>(&v)) w.Int(*i);
        else {
            const auto& s = std::get<std::string>(v);
            w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
        }
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();
    return std::string(sb.GetString(), sb.GetSize());
}

DesktopHost::DesktopHost(DesktopHostSettings settings, std::string analyticsPath)
    : settings_(std::move(settings)), analyticsPath_(std::move(analyticsPath)) {}

void DesktopHost::setNetworkUp(bool up) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.networkUp = up;
}

// Swapping with an empty vector empties the queue under the lock, so a record is handed out once.
// The lines already written to the file stay.
std::vector<AnalyticsRecord> DesktopHost::takeAnalytics() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<AnalyticsRecord> out;
    out.swap(events_);
    return out;
}

std::string DesktopHost::storePageFor(const std::string& packageName) {
    return zelto::settings::storeWebUrl() + "/store/apps/details?id=" + queryValue(packageName);
}

// Returns seconds, or 0 when the file is empty or missing, is not Ogg Vorbis, or has no known
// length.
float DesktopHost::measureOggDuration(const std::string& path) {
    eng::Data data = eng::FileUtils::getInstance()->getDataFromFile(path);
    if (data.empty()) return 0.0f;
    MemoryOgg src{&data};
    // The close callback is null because the bytes belong to the local data, which frees itself.
    // Seek and tell must be given, since vorbisfile needs a seekable source to work out the total
    // time.
    ov_callbacks cb{oggRead, oggSeek, nullptr, oggTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) return 0.0f;
    // -1 asks for the whole file, all chained streams together. An error comes back negative and
    // ends up as 0 below.
    double t = ov_time_total(&vf, -1);
    ov_clear(&vf);
    return t > 0 ? static_cast<float>(t) : 0.0f;
}

// Logs each class, method and signature once, however often it is called. It takes mutex_, which
// is not recursive, so callers must have released it.
void DesktopHost::unanswered(const std::string& cls, const std::string& method, const std::string& sig) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key = cls + "." + method + sig;
    if (reported_.insert(key).second) eng::log("desktop host: %s has no desktop answer", key.c_str());
}

void DesktopHost::callVoid(const std::string& cls, const std::string& method, const std::string& sig,
                           const HostArgs& args) {
    if (cls == zelto::host::kFirebaseWrapper) {
        if (method == "addParameter" && args.size() == 2) {
            std::lock_guard<std::mutex> lock(mutex_);
            // The parameter waits here for the next logEvent, whichever event that turns out to
            // be.
            pending_.params.emplace_back(argText(args, 0), args[1]);
            return;
        }
        if (method == "logEvent" && args.size() == 1) {
            AnalyticsRecord rec;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                rec = std::move(pending_);
                // A moved-from record has no promised contents, so it is reset to make the next
                // event start without parameters.
                pending_ = AnalyticsRecord();
                rec.event = argText(args, 0);
                events_.push_back(rec);
            }
            // The file is written from the local copy after the lock is released, so a slow disk
            // does not hold up other calls. Append mode keeps the lines of earlier runs.
            if (!analyticsPath_.empty()) {
                if (FILE* f = std::fopen(analyticsPath_.c_str(), "ab")) {
                    std::string line = analyticsJsonLine(rec) + "\n";
                    std::fwrite(line.data(), 1, line.size(), f);
                    std::fclose(f);
                } else {
                    eng::log("desktop host: cannot write %s", analyticsPath_.c_str());
                }
            }
            return;
        }
    }
    if (cls == zelto::host::kCreativeWrapper) {
        if (method == "shareText") return zelto::host::openUrlInBrowser(argText(args, 0));
        if (method == "showRate") return zelto::host::openUrlInBrowser(storePageFor(settings_.packageName));
        if (method == "openOtherApp") return zelto::host::openUrlInBrowser(storePageFor(argText(args, 0)));
    }
    // Ads, notifications and the rest have nothing to do on the desktop; the bridge records them.
    if (cls != zelto::host::kCreativeWrapper && cls != zelto::host::kFirebaseWrapper) return;
    // Reached only for a method of the two known wrappers that no branch above took, including an
    // analytics call with the wrong number of arguments.
    unanswered(cls, method, sig);
}

bool DesktopHost::callBool(const std::string& cls, const std::string& method, const std::string& sig,
                           const HostArgs& args) {
    if (cls == zelto::host::kCreativeWrapper) {
        // The lock ends with this block, before unanswered takes the same mutex; widening its
        // scope would deadlock on an unknown method.
        std::lock_guard<std::mutex> lock(mutex_);
        if (method == "isEqualLanguageCode") return lower(argText(args, 0)) == lower(settings_.languageCode);
        if (method == "hasInternetAccess") return settings_.networkUp;
        if (method == "isTablet") return settings_.tablet;
        if (method == "isHMSServiceAvailable") return settings_.hmsAvailable;
    }
    unanswered(cls, method, sig);
    return false;
}

int DesktopHost::callInt(const std::string& cls, const std::string& method, const std::string& sig,
                         const HostArgs& args) {
    if (cls == zelto::host::kCreativeWrapper && method == "getDeviceCapabilityCode") {
        std::lock_guard<std::mutex> lock(mutex_);
        return settings_.capabilityCode;
    }
    unanswered(cls, method, sig);
    return 0;
}

float DesktopHost::callFloat(const std::string& cls, const std::string& method, const std::string& sig,
                             const HostArgs& args) {
    if (cls == zelto::host::kCreativeWrapper && method == "getSoundDuration")
        return measureOggDuration(argText(args, 0));
    unanswered(cls, method, sig);
    return 0.0f;
}

// The returned text is copied while the lock is held, so the caller gets a string of its own.
std::string DesktopHost::callString(const std::string& cls, const std::string& method, const std::string& sig,
                                    const HostArgs& args) {
    if (cls == zelto::host::kCreativeWrapper) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (method == "getPackageName") return settings_.packageName;
        if (method == "getDeviceModel") return settings_.deviceModel;
        if (method == "getDeviceOSVersion") return settings_.osVersion;
    }
    unanswered(cls, method, sig);
    return "";
}

// Later sources override earlier ones: host_settings.txt in the writable folder, then the given
// file, then the environment. The first may be missing without a word, while a named file that
// cannot be read is logged.
DesktopHost* installDesktopHost(const std::string& settingsFile) {
    DesktopHostSettings s;
    auto* fu = eng::FileUtils::getInstance();
    std::string writable = fu->getWritablePath();
    loadSettingsFile(writable + "host_settings.txt", s);
    if (!settingsFile.empty() && !loadSettingsFile(settingsFile, s))
        eng::log("desktop host: cannot read settings file %s", settingsFile.c_str());
    applyEnvironment(s);
    // Must come after all three sources, or an override of the version would not reach the
    // application.
    eng::Application::setVersion(s.version);
    auto host = std::make_unique<DesktopHost>(s, writable + "analytics.jsonl");
    // Taken before the move, which leaves host empty. The backend slot owns the object, so the
    // returned pointer must not be deleted.
    DesktopHost* raw = host.get();
    zelto::host::setHostBackend(std::move(host));
    return raw;
}

} // namespace zelto::desktop
