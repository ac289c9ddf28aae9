#pragma once
// Record keys to where each record lies. Lookups of hundreds of thousands of
// keys are bound by cache misses and filling fresh memory is costly, so the
// table is two compact arrays: slots of 8 bytes (part of the key's hash and
// where its entry lies), and the entries themselves, packed one after another
// in the order they were added, each with its key's bytes inline. A probe
// touches one slot, and the entry only when the hashes agree.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/large_block.h"

namespace qm {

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
    // The record of `key` (hashed as Hash(key)), if the table has one.
    std::optional<MasterRecord> Find(std::string_view key, uint64_t hash) const;
    // Starts loading the slot where a lookup of `hash` begins.
    void Prefetch(uint64_t hash) const;
    // Sets the record of `key`, keeping a copy of a new key; returns false
    // when the key was already there.
    bool Put(std::string_view key, uint64_t hash, const MasterRecord& record);
    size_t Size() const { return size_; }
    // Where the table's memory lies, for having its pages set up ahead (see
    // PagesAhead): the slots, which fill at random, and the entries, which
    // fill front to back.
    struct Memory {
        const void* slotMemory = nullptr;  // not "slots": a word Qt takes for itself
        size_t slotBytes = 0;
        const void* entryMemory = nullptr;
        size_t entriesUsed = 0;
        size_t entryBytes = 0;
    };
    Memory memory() const {
        return {slots_.data(), capacity_ * sizeof(Slot), entries_.data(), entriesUsed_, entries_.size()};
    }

private:
    // An entry: the record's offset (8 bytes), its size after the header
    // (4), its master (4), the key's length (4), then the key's bytes; entries
    // start on 4 bytes, so a slot's 32 bits reach 16 GB of them.
    static constexpr size_t kEntryHead = 20;
    static constexpr size_t kEntryAlign = 4;
    struct Slot {
        uint32_t tag = 0;    // the hash's high half
        uint32_t entry = 0;  // 1 + the entry's position / kEntryAlign; 0: empty
    };

    // Not "slots": a word Qt takes for itself.
    Slot* firstSlot() const { return reinterpret_cast<Slot*>(slots_.data()); }
    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash) & (capacity_ - 1); }
    const unsigned char* EntryAt(const Slot& slot) const {
        return entries_.data() + size_t{slot.entry - 1} * kEntryAlign;
    }
    // The index of the slot holding `key`, else of the empty slot where it would go.
    size_t Probe(std::string_view key, uint64_t hash) const;
    void Grow(size_t capacity);
    // Room for `bytes` more entry bytes.
    void MakeRoom(size_t bytes);

    LargeBlock slots_;    // capacity_ slots, a power of two, at most 3/4 full; zero is empty
    size_t capacity_ = 0;
    LargeBlock entries_;  // fresh pages cost only once written
    size_t entriesUsed_ = 0;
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

}  // namespace qm
