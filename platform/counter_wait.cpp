/*
 * Sleeps and wakes through the atomic's own wait and notify, loading with acquire ordering.
 */
#include "platform/counter_wait.h"

namespace qm {

void WaitWhileUnchanged(const std::atomic<int64_t>& counter, int64_t seen) noexcept {
    counter.wait(seen, std::memory_order_acquire);
}

void WakeWaiter(std::atomic<int64_t>& counter) noexcept { counter.notify_one(); }

}  // namespace qm
