#include "platform/counter_wait.h"

#include <windows.h>

namespace qm {

static_assert(sizeof(std::atomic<int64_t>) == sizeof(int64_t) && std::atomic<int64_t>::is_always_lock_free,
              "the wait compares the counter's own bytes");

void WaitWhileUnchanged(const std::atomic<int64_t>& counter, int64_t seen) noexcept {
    // The system compares the counter with `seen` and sleeps in one step, so
    // a wake between the caller's check and the sleep is not lost.
    WaitOnAddress(const_cast<std::atomic<int64_t>*>(&counter), &seen, sizeof seen, INFINITE);
    std::atomic_thread_fence(std::memory_order_acquire);
}

void WakeWaiter(std::atomic<int64_t>& counter) noexcept { WakeByAddressSingle(&counter); }

}  // namespace qm
