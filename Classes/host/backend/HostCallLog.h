#pragma once
// Process-wide record of every host call (class, method, arguments, result), drained by the
// automation interface. Bounded: when nobody drains it, the oldest records are dropped.
#include <cstddef>
#include <string>
#include <vector>

#include "Classes/host/backend/HostBackend.h"

namespace zelto::host {

struct HostCallRecord {
    std::string classPath;
    std::string method;
    std::string signature;
    HostArgs args;
    // The result as text: "" for void calls, "true"/"false", a number, or the string itself.
    std::string result;
};

class HostCallLog {
public:
    static constexpr size_t kCapacity = 4096;

    static void record(HostCallRecord rec);
    // Everything recorded since the previous take, oldest first.
    static std::vector<HostCallRecord> take();
    // Records dropped because the log was full, since the previous take.
    static size_t dropped();
    static void clear();
};

} // namespace zelto::host
