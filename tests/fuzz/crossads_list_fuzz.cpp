// The cross-promotion list reader on arbitrary bytes: no crash, and a rejected list adds nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Classes/crossads/CrossAdsList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string json(reinterpret_cast<const char*>(data), size);
    std::vector<CrossAdsUnit> units;
    bool ok = readCrossAdsList(json, units);
    if (!ok && !units.empty()) __builtin_trap();
    return 0;
}
