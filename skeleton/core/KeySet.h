#pragma once
// A set of 64-bit keys in one open-addressed table that keeps its memory when cleared, for sets
// rebuilt again and again (the properties an animation state has seen). The all-ones key cannot
// be stored.
#include <cstdint>
#include <vector>

namespace skel {

class KeySet {
public:
    void clear() {
        if (size_ != 0) slots_.assign(slots_.size(), kEmpty);
        size_ = 0;
    }
    // True when the key was not in the set yet.
    bool insert(uint64_t key) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        size_t mask = slots_.size() - 1;
        for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
            if (slots_[i] == key) return false;
            if (slots_[i] == kEmpty) {
                slots_[i] = key;
                ++size_;
                return true;
            }
        }
    }
    size_t size() const { return size_; }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    static size_t slotOf(uint64_t key, size_t mask) {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    void grow() {
        std::vector<uint64_t> old(slots_.size() < 64 ? 64 : slots_.size() * 2, kEmpty);
        old.swap(slots_);
        size_ = 0;
        for (uint64_t k : old)
            if (k != kEmpty) insert(k);
    }

    std::vector<uint64_t> slots_;
    size_t size_ = 0;
};

} // namespace skel
