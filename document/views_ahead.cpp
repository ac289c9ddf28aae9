/*
 * A producer thread maps overlapping views into a ring of three slots while the caller walks them
 * through serve. Asking for a later view releases the earlier ones, which frees slots for the
 * producer; ready_ reports progress the other way.
 */
#include "document/views_ahead.h"

#include <algorithm>

#include "document/ring_handoff.h"

namespace qm {

ViewsAhead::ViewsAhead(const File& file, int64_t limit)
    : file_(file), limit_(limit), count_((limit + kStride - 1) / kStride), thread_([this] { run(); }) {}

ViewsAhead::~ViewsAhead() {
    stop_ = true;
    // The value itself must change, since the waiting thread sleeps until it does; stop_ is set
    // first so that it then leaves.
    released_.fetch_add(kSlots);  // wakes the thread waiting for a free slot
    WakeWaiter(released_);
    thread_.join();
}

int64_t ViewsAhead::viewEnd(int64_t k) const { return std::min(limit_, (k + 1) * kStride + kReach); }

ViewsAhead::Served ViewsAhead::serve(int64_t offset, int64_t n) {
    const int64_t k = offset / kStride;
    if (k >= count_ || offset + n > viewEnd(k) || k < released_.load(std::memory_order_relaxed))
        return {};
    if (k > released_.load(std::memory_order_relaxed)) {
        // Release comes before the wait: on a jump from view 0 to view 3, the producer needs slot
        // 0 back before it can make view 3.
        released_.store(k, std::memory_order_release);
        WakeWaiter(released_);
    }
    if ((WaitForItem(ready_, k) & ~kRingFailedBit) <= k)
        return {};
    return {&views_[k % kSlots], k * kStride, viewEnd(k) - k * kStride};
}

void ViewsAhead::run() {
    for (int64_t k = 0; k < count_; ++k) {
        if (!WaitForFreeSlot(released_, k, kSlots, stop_))
            return;
        MappedView& view = views_[k % kSlots];
        const int64_t start = k * kStride;
        const int64_t length = viewEnd(k) - start;
        if (!view.view(file_, start, static_cast<size_t>(length))) {
            // Setting only the bit keeps the count, so views made earlier can still be served.
            ready_.fetch_or(kRingFailedBit, std::memory_order_release);
            WakeWaiter(ready_);
            return;
        }
        ready_.store(k + 1, std::memory_order_release);
        WakeWaiter(ready_);
    }
}

}  // namespace qm
