#pragma once
// The two waits of a ring of slots that one thread fills and another uses,
// item j in slot j % slots: the filler waits for a free slot, the user for
// the item it wants. Each side counts on an atomic that the other waits on,
// and wakes it with WakeWaiter.
#include <atomic>
#include <cstdint>

#include "platform/counter_wait.h"

namespace qm {

// A bit of a `ready` count that says the filler failed before that count.
constexpr int64_t kRingFailedBit = int64_t{1} << 62;

// Waits until the items before `released` leave room for item j in a ring
// of `slots`, or until `stop`; false when stopped.
inline bool WaitForFreeSlot(const std::atomic<int64_t>& released, int64_t j, int64_t slots,
                            const std::atomic<bool>& stop) {
    int64_t seen = released.load(std::memory_order_acquire);
    while (j - seen >= slots && !stop) {
        WaitWhileUnchanged(released, seen);
        seen = released.load(std::memory_order_acquire);
    }
    return !stop;
}

// Waits until `ready` counts past item j or says the filler failed; returns
// the count (kRingFailedBit left in when it failed).
inline int64_t WaitForItem(const std::atomic<int64_t>& ready, int64_t j) {
    int64_t seen = ready.load(std::memory_order_acquire);
    while ((seen & ~kRingFailedBit) <= j && (seen & kRingFailedBit) == 0) {
        WaitWhileUnchanged(ready, seen);
        seen = ready.load(std::memory_order_acquire);
    }
    return seen;
}

}  // namespace qm
