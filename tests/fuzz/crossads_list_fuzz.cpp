// The cross-promotion list reader on arbitrary bytes: no crash, a rejected list adds nothing,
// and an accepted one is within the size and unit limits and holds no NUL byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Classes/crossads/CrossAdsList.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setLogToStderr(false);  // refused lists are logged; keep the fuzzer's output readable
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string json(reinterpret_cast<const char*>(data), size);
    std::vector<CrossAdsUnit> units;
    bool ok = readCrossAdsList(json, units);
    if (!ok && !units.empty()) __builtin_trap();
    if (ok && (size > crossads::kMaxListBytes || units.size() > crossads::kMaxUnits)) __builtin_trap();
    if (ok && json.find('\0') != std::string::npos) __builtin_trap();
    return 0;
}
