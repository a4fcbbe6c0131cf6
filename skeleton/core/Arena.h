#pragma once
// Memory for many small arrays that all live as long as one owner (the keys of a skeleton's
// animations): carved one after another from large blocks, freed all at once with the arena.
// Loading a skeleton then costs a few allocations instead of several per timeline, and the arrays
// of one timeline, and the timelines of one animation, sit side by side.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace skel {

class Arena {
public:
    // `firstBlock`: the size of the first block; later ones double, up to kMaxBlock.
    explicit Arena(size_t firstBlock = 16 << 10) : nextBlock_(std::max<size_t>(firstBlock, 64)) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `count` value-initialised elements (zeros), valid as long as the arena.
    template <class T> T* make(size_t count) {
        static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_default_constructible_v<T>);
        if (count > (SIZE_MAX - alignof(T)) / sizeof(T)) throw std::bad_alloc();
        size_t bytes = count * sizeof(T);
        size_t pad = (alignof(T) - reinterpret_cast<uintptr_t>(next_) % alignof(T)) % alignof(T);
        if (!next_ || pad + bytes > left_) {
            grow(bytes + alignof(T));
            pad = (alignof(T) - reinterpret_cast<uintptr_t>(next_) % alignof(T)) % alignof(T);
        }
        T* p = reinterpret_cast<T*>(next_ + pad);
        next_ += pad + bytes;
        left_ -= pad + bytes;
        for (size_t i = 0; i < count; ++i) new (p + i) T();
        return p;
    }

private:
    static constexpr size_t kMaxBlock = 1 << 20;
    void grow(size_t atLeast) {
        size_t size = std::max(atLeast, nextBlock_);
        nextBlock_ = std::min(nextBlock_ * 2, kMaxBlock);
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
        next_ = blocks_.back().get();
        left_ = size;
    }

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr;
    size_t left_ = 0;
    size_t nextBlock_;
};

} // namespace skel
