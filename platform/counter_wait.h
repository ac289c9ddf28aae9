#pragma once
// One thread waiting for another to change a counter, the waits of a ring
// of slots (see document/ring_handoff.h). On Linux these are the atomic's
// own waits, a futex on its address. On Windows the C++ library's atomic
// wait checks the value before it takes the lock its wakes go through, and
// its wakes take no lock at all, so a change made in between wakes nobody
// and the waiter sleeps for ever; it also wakes one waiter of a pool shared
// by every atomic of the process, which may be the wrong one. There the
// wait is on the counter's address itself (WaitOnAddress), which compares
// and sleeps in one step.
#include <atomic>
#include <cstdint>

namespace qm {

// Blocks while `counter` holds `seen`; may return early, so callers check again.
void WaitWhileUnchanged(const std::atomic<int64_t>& counter, int64_t seen) noexcept;
// Wakes the thread blocked in WaitWhileUnchanged on `counter`, if any.
void WakeWaiter(std::atomic<int64_t>& counter) noexcept;

}  // namespace qm
