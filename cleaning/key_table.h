#pragma once
// Record keys to where each record lies, in one flat array probed in place.
// Lookups of hundreds of thousands of keys are bound by cache misses, so each
// slot holds the key's full hash next to the location: a probe touches one
// slot, and the key's bytes only when the hashes agree.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/large_memory.h"

namespace qm::cleaning {

struct MasterRecord {
    int64_t offset = 0;
    int64_t length = 0;  // 16 + size
    uint32_t master = 0; // index into the masters, in load order
};

class KeyTable {
public:
    static uint64_t Hash(std::string_view key);

    // Room for `count` keys without growing.
    void Reserve(size_t count);
    // The record of `key` (hashed as Hash(key)), or nullptr.
    const MasterRecord* Find(std::string_view key, uint64_t hash) const;
    // Starts loading the slot where a lookup of `hash` begins.
    void Prefetch(uint64_t hash) const;
    // Sets the record of `key`. A new key is kept as the given view, which
    // must outlive the table; returns false when the key was already there.
    bool Put(std::string_view key, uint64_t hash, const MasterRecord& record);
    size_t Size() const { return size_; }

private:
    struct Slot {
        uint64_t hash = 0;
        const char* key = nullptr;  // nullptr: empty
        uint32_t keyLength = 0;
        MasterRecord record;
    };

    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash) & (slots_.size() - 1); }
    // The index of the slot holding `key`, else of the empty slot where it would go.
    size_t Probe(std::string_view key, uint64_t hash) const;
    void Grow(size_t capacity);

    std::vector<Slot, LargeAllocator<Slot>> slots_;  // a power of two in size, at most 3/4 full
    size_t size_ = 0;
};

// Many lookups or inserts run a few at a time: each key's slot starts loading
// as the key joins the batch and is used once the batch is full, so the waits
// for memory overlap instead of following one another.
template <typename Entry>
class KeyBatch {
public:
    static constexpr size_t kSize = 16;

    // True when the batch is full and wants Drain.
    bool Add(const KeyTable& table, uint64_t hash, const Entry& entry) {
        table.Prefetch(hash);
        entries_[count_++] = entry;
        return count_ == kSize;
    }
    // Hands each entry to `use` in the order added, then empties the batch.
    template <typename Use>
    void Drain(Use&& use) {
        for (size_t i = 0; i < count_; ++i)
            use(entries_[i]);
        count_ = 0;
    }

private:
    std::array<Entry, kSize> entries_{};
    size_t count_ = 0;
};

}  // namespace qm::cleaning
