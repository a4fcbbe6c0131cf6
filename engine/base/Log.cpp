/*
 * Formats printf-style messages and sends each line to standard error and the installed hooks.
 * log() only builds the text; logLine() does the output. One mutex guards the hook map, the id
 * counter and the echo flag.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace eng {
namespace {
std::mutex& logMutex() { static std::mutex m; return m; }
std::map<int, LogHook>& hooks() { static std::map<int, LogHook> h; return h; }
int nextHookId = 1;
bool toStderr = true;
} // namespace

void logLine(const std::string& line) {
    std::vector<LogHook> copy;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        if (toStderr) {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
        }
        for (auto& [id, h] : hooks()) copy.push_back(h);
    }
    // Hooks run on copies after the lock is gone, so a hook may add or remove hooks without
    // deadlocking; one removed meanwhile can still get this line.
    for (auto& h : copy) h(line);
}

void log(const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        logLine(std::string(buf, static_cast<size_t>(n)));
        return;
    }
    // n excludes the terminator: 5000 characters need 5001 bytes, and resize() drops the extra
    // one. The first pass used up ap, hence the second va_start.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    logLine(big);
}

int addLogHook(LogHook hook) {
    std::lock_guard<std::mutex> lock(logMutex());
    int id = nextHookId++;
    hooks()[id] = std::move(hook);
    return id;
}

void removeLogHook(int id) {
    std::lock_guard<std::mutex> lock(logMutex());
    hooks().erase(id);
}

void setLogToStderr(bool on) {
    std::lock_guard<std::mutex> lock(logMutex());
    toStderr = on;
}

} // namespace eng
