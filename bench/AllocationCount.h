#pragma once
// Counts calls of the global operator new while counting is on (AllocationCount.cpp replaces it;
// a benchmark that includes this header is linked with that file, see CMakeLists.txt).
#include <atomic>
#include <cstdint>

namespace benchalloc {

extern std::atomic<bool> counting;
extern std::atomic<uint64_t> allocations;

// Allocations per call of `step` over `runs` calls, after `warmup` untimed calls.
template <class F> double allocationsPer(F&& step, int runs, int warmup) {
    for (int i = 0; i < warmup; ++i) step();
    allocations = 0;
    counting = true;
    for (int i = 0; i < runs; ++i) step();
    counting = false;
    return static_cast<double>(allocations.load()) / runs;
}

} // namespace benchalloc
