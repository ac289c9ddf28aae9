#pragma once
// Hands out arrays from large zeroed blocks, one after another, and frees
// them all at once: an index's per-file arrays cost a few system calls and
// large pages instead of one allocation each.
#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/large_block.h"

namespace qm::setup {

class BlockArena {
public:
    static constexpr size_t kSmallestBlock = size_t{64} << 10;
    static constexpr size_t kLargestBlock = size_t{4} << 20;

    // Blocks of `blockBytes` (an array larger has a block of its own): small
    // for a small setup, large enough for large pages for a large one.
    explicit BlockArena(size_t blockBytes = kSmallestBlock) : blockBytes_(blockBytes) {}

    // `count` zeroed elements, valid as long as the arena.
    template <typename T>
    std::span<T> Allocate(size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        if (count == 0)
            return {};
        const size_t bytes = count * sizeof(T);
        used_ = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
        if (blocks_.empty() || used_ + bytes > blocks_.back().size()) {
            blocks_.emplace_back(std::max(bytes, blockBytes_));
            used_ = 0;
        }
        T* start = reinterpret_cast<T*>(blocks_.back().data() + used_);
        used_ += bytes;
        return {start, count};
    }

    // The bytes of every block, for measuring.
    size_t Bytes() const {
        size_t bytes = 0;
        for (const LargeBlock& block : blocks_)
            bytes += block.size();
        return bytes;
    }

    // Takes over the blocks of `other`, which stays empty.
    void Adopt(BlockArena&& other) {
        for (LargeBlock& block : other.blocks_)
            blocks_.push_back(std::move(block));
        other.blocks_.clear();
        other.used_ = 0;
        // New arrays start in a fresh block: the adopted last one may be nearly full.
        used_ = blocks_.empty() ? 0 : blocks_.back().size();
    }

private:
    std::vector<LargeBlock> blocks_;
    size_t used_ = 0;
    size_t blockBytes_;
};

}  // namespace qm::setup
