/*
 * Routes typed host calls to whichever back end is installed and logs their outcome. Each call
 * fetches the back end, forwards its arguments or falls back to a neutral result, then records the
 * call with that result as text. The back end slot is guarded by a mutex, while the listener sits
 * in a separate slot of its own.
 */
#include "Classes/host/backend/HostBackend.h"

#include <cstdio>
#include <mutex>

#include "Classes/host/backend/HostCallLog.h"

namespace zelto::host {
namespace {

// A function-local static is built on first use, so calls made during static initialisation
// elsewhere still find a constructed mutex.
std::mutex& backendMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<HostBackend>& backendSlot() {
    static std::unique_ptr<HostBackend> b;
    return b;
}

// Runs after the back end has answered, because the record includes the result.
void recordCall(const std::string& cls, const std::string& method, const std::string& sig, const HostArgs& args,
                std::string result) {
    HostCallLog::record({cls, method, sig, args, std::move(result)});
}

// %g keeps six significant digits and drops trailing zeros: 2.5 becomes "2.5" and 12.34567 becomes
// "12.3457".
std::string floatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

} // namespace

namespace {
// Until a listener is set its functions are empty, and calling an empty std::function throws, so
// test each one first.
HostListener& listenerSlot() {
    static HostListener l;
    return l;
}
} // namespace

void setHostListener(HostListener listener) { listenerSlot() = std::move(listener); }
const HostListener& hostListener() { return listenerSlot(); }

std::unique_ptr<HostBackend> setHostBackend(std::unique_ptr<HostBackend> backend) {
    std::lock_guard<std::mutex> lock(backendMutex());
    // After the swap the parameter holds the previous back end, whose ownership passes to the
    // caller.
    std::swap(backendSlot(), backend);
    return backend;
}

// The pointer is borrowed: the slot keeps ownership, and the lock covers only the lookup, not
// later use.
HostBackend* getHostBackend() {
    std::lock_guard<std::mutex> lock(backendMutex());
    return backendSlot().get();
}

void callVoid(const std::string& cls, const std::string& method, const std::string& sig, const HostArgs& args) {
    if (HostBackend* b = getHostBackend()) b->callVoid(cls, method, sig, args);
    // Recorded even with no back end installed, so the log shows what the game asked for.
    recordCall(cls, method, sig, args, "");
}

bool callBool(const std::string& cls, const std::string& method, const std::string& sig, const HostArgs& args) {
    HostBackend* b = getHostBackend();
    bool r = b ? b->callBool(cls, method, sig, args) : false;
    recordCall(cls, method, sig, args, r ? "true" : "false");
    return r;
}

int callInt(const std::string& cls, const std::string& method, const std::string& sig, const HostArgs& args) {
    HostBackend* b = getHostBackend();
    int r = b ? b->callInt(cls, method, sig, args) : 0;
    recordCall(cls, method, sig, args, std::to_string(r));
    return r;
}

float callFloat(const std::string& cls, const std::string& method, const std::string& sig, const HostArgs& args) {
    HostBackend* b = getHostBackend();
    float r = b ? b->callFloat(cls, method, sig, args) : 0.0f;
    recordCall(cls, method, sig, args, floatText(r));
    return r;
}

std::string callString(const std::string& cls, const std::string& method, const std::string& sig,
                       const HostArgs& args) {
    HostBackend* b = getHostBackend();
    std::string r = b ? b->callString(cls, method, sig, args) : std::string();
    recordCall(cls, method, sig, args, r);
    return r;
}

} // namespace zelto::host
