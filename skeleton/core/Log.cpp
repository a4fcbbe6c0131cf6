/*
 * Routes diagnostic lines to one replaceable function kept for the whole program, or to standard
 * error while that function is empty.
 */
#include "skeleton/core/Log.h"

#include <cstdio>

namespace skel {

namespace {
LogFunction& logFunction() {
    static LogFunction fn;
    return fn;
}
} // namespace

void setLogFunction(LogFunction fn) { logFunction() = std::move(fn); }

void logLine(const std::string& line) {
    if (auto& fn = logFunction()) {
        fn(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace skel
