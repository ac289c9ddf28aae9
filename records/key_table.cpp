/*
 * An open-addressing hash table that only grows: keys are added or given a new record, never
 * removed. Put appends a new key's entry to the packed memory and points a slot at it; Find and
 * Put both locate slots through Probe. Slots hold positions, not addresses, so entry memory can
 * move without touching them. The hash passed in must come from Hash, because Grow computes it
 * afresh from the stored key.
 */
#include "records/key_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <new>

namespace qm {
namespace {

// Room for entries taken per expected key: most keys are a tag and an ID.
// Pages never written cost nothing, so a generous guess is cheap.
constexpr size_t kEntryGuess = 64;

uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

// Entries start on 4 bytes, so the 8-byte offset may be misaligned; copying its bytes avoids
// reading it through a typed pointer.
template <typename T>
T Load(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

std::string_view KeyOf(const unsigned char* entry) {
    return {reinterpret_cast<const char*>(entry) + 20, Load<uint32_t>(entry + 16)};
}

}  // namespace

uint64_t KeyTable::Hash(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

void KeyTable::Reserve(size_t count) {
    // The extra third keeps `count` keys within three quarters full: 100 keys ask for 134 slots,
    // rounded up to 256.
    const size_t capacity = std::bit_ceil(std::max<size_t>(16, count + count / 3 + 1));
    if (capacity > capacity_)
        Grow(capacity);
    const size_t entryBytes = count * kEntryGuess;
    if (entryBytes > entries_.size() - entriesUsed_)
        MakeRoom(entryBytes);
}

// There must be slots already. Put keeps a quarter of them empty, so the walk ends even for an
// absent key.
size_t KeyTable::Probe(std::string_view key, uint64_t hash) const {
    const Slot* all = firstSlot();
    const uint32_t tag = TagOf(hash);
    for (size_t i = Home(hash);; i = (i + 1) & (capacity_ - 1)) {
        const Slot& slot = all[i];
        if (slot.entry == 0)
            return i;
        if (slot.tag == tag && KeyOf(EntryAt(slot)) == key)
            return i;
    }
}

std::optional<MasterRecord> KeyTable::Find(std::string_view key, uint64_t hash) const {
    if (size_ == 0)
        return std::nullopt;
    const Slot& slot = firstSlot()[Probe(key, hash)];
    if (slot.entry == 0)
        return std::nullopt;
    const unsigned char* entry = EntryAt(slot);
    return MasterRecord{Load<int64_t>(entry), 16 + int64_t{Load<uint32_t>(entry + 8)}, Load<uint32_t>(entry + 12)};
}

void KeyTable::Prefetch(uint64_t hash) const {
#if defined(__GNUC__)
    if (capacity_ > 0)
        __builtin_prefetch(&firstSlot()[Home(hash)]);
#else
    (void)hash;
#endif
}

bool KeyTable::Put(std::string_view key, uint64_t hash, const MasterRecord& record) {
    // Growing comes before the probe, since it replaces the memory `slot` refers into. With 16
    // slots the 12th key fits (48 against 48), and the next Put doubles them, even for a key
    // already there.
    if ((size_ + 1) * 4 > capacity_ * 3)
        Grow(std::max<size_t>(16, capacity_ * 2));
    Slot& slot = firstSlot()[Probe(key, hash)];
    const bool added = slot.entry == 0;
    if (added) {
        const size_t bytes = (kEntryHead + key.size() + kEntryAlign - 1) / kEntryAlign * kEntryAlign;
        if (bytes > entries_.size() - entriesUsed_)
            MakeRoom(std::max(bytes, entries_.size()));
        if ((entriesUsed_ / kEntryAlign) + 1 > UINT32_MAX || key.size() > UINT32_MAX)
            throw std::bad_alloc();
        unsigned char* entry = entries_.data() + entriesUsed_;
        Store<uint32_t>(entry + 16, static_cast<uint32_t>(key.size()));
        std::memcpy(entry + kEntryHead, key.data(), key.size());
        slot.tag = TagOf(hash);
        slot.entry = static_cast<uint32_t>(entriesUsed_ / kEntryAlign + 1);
        entriesUsed_ += bytes;
        ++size_;
    }
    unsigned char* entry = entries_.data() + size_t{slot.entry - 1} * kEntryAlign;
    Store<int64_t>(entry, record.offset);
    // The length must be at least 16: only what follows the header is kept, so 100 is stored as 84
    // and Find adds the 16 back.
    Store<uint32_t>(entry + 8, static_cast<uint32_t>(record.length - 16));
    Store<uint32_t>(entry + 12, record.master);
    return added;
}

void KeyTable::MakeRoom(size_t bytes) {
    LargeBlock larger(entriesUsed_ + bytes);
    if (entriesUsed_ > 0)
        std::memcpy(larger.data(), entries_.data(), entriesUsed_);
    entries_ = std::move(larger);
}

void KeyTable::Grow(size_t capacity) {
    // Fresh pages come zeroed, which is every slot empty: only the slots
    // written are ever touched.
    LargeBlock larger(capacity * sizeof(Slot));
    Slot* to = reinterpret_cast<Slot*>(larger.data());
    const Slot* from = firstSlot();
    for (size_t s = 0; s < capacity_; ++s) {
        if (from[s].entry == 0)
            continue;
        // A slot keeps only the high half of the hash while the home slot comes from the low bits,
        // so the key is hashed again. Stored keys are distinct, so the first empty slot will do.
        size_t i = static_cast<size_t>(Hash(KeyOf(EntryAt(from[s])))) & (capacity - 1);
        while (to[i].entry != 0)
            i = (i + 1) & (capacity - 1);
        to[i] = from[s];
    }
    slots_ = std::move(larger);
    capacity_ = capacity;
}

}  // namespace qm
