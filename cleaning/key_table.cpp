/*
 * Stores keys by open addressing with linear probing: a key sits in its home slot or in the next
 * free one after it, wrapping at the end. Find and Put both search through Probe, and Put and
 * Reserve enlarge the array through Grow. Keys are not removed one by one, so an empty slot proves
 * that a key is absent.
 */
#include "cleaning/key_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace qm::cleaning {

uint64_t KeyTable::Hash(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

void KeyTable::Reserve(size_t count) {
    // The extra third keeps the table within 3/4 full: 100 keys ask for 134 slots, rounded up to
    // 256.
    const size_t capacity = std::bit_ceil(std::max<size_t>(16, count + count / 3 + 1));
    if (capacity > slots_.size())
        Grow(capacity);
}

size_t KeyTable::Probe(std::string_view key, uint64_t hash) const {
    // Ends only because Put leaves at least a quarter of the slots empty. The array must not be
    // empty here, or the mask would wrap around.
    for (size_t i = Home(hash);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[i];
        if (slot.key == nullptr ||
            (slot.hash == hash && slot.keyLength == key.size() && std::memcmp(slot.key, key.data(), key.size()) == 0))
            return i;
    }
}

const MasterRecord* KeyTable::Find(std::string_view key, uint64_t hash) const {
    if (size_ == 0)
        return nullptr;
    const Slot& slot = slots_[Probe(key, hash)];
    return slot.key == nullptr ? nullptr : &slot.record;
}

void KeyTable::Prefetch(uint64_t hash) const {
#if defined(__GNUC__)
    if (!slots_.empty())
        __builtin_prefetch(&slots_[Home(hash)]);
#else
    (void)hash;
#endif
}

bool KeyTable::Put(std::string_view key, uint64_t hash, const MasterRecord& record) {
    // Checked before the search, so the slot index found below stays valid. With 16 slots the
    // twelfth key still fits (48 > 48 is false); a Put after that doubles the array.
    if ((size_ + 1) * 4 > slots_.size() * 3)
        Grow(std::max<size_t>(16, slots_.size() * 2));
    Slot& slot = slots_[Probe(key, hash)];
    const bool added = slot.key == nullptr;
    if (added) {
        slot.hash = hash;
        slot.key = key.data();
        slot.keyLength = static_cast<uint32_t>(key.size());
        ++size_;
    }
    // For a known key only the record changes; the slot keeps pointing at the bytes of the first
    // view.
    slot.record = record;
    return added;
}

void KeyTable::Grow(size_t capacity) {
    std::vector<Slot, LargeAllocator<Slot>> old(capacity);
    old.swap(slots_);
    for (const Slot& slot : old) {
        if (slot.key == nullptr)
            continue;
        // The keys are already distinct, so the stored hash is enough to place them and no key
        // bytes are read.
        size_t i = Home(slot.hash);
        while (slots_[i].key != nullptr)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
    }
}

}  // namespace qm::cleaning
