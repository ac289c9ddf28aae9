/*
 * Moves a mark of prepared bytes through the published block, at most one step per call.
 */
#include "platform/pages_ahead.h"

#include <algorithm>

#include "platform/large_memory.h"

namespace qm {

bool PagesAhead::Prepare(size_t reach, size_t step) noexcept {
    const char* base = base_.load(std::memory_order_acquire);
    const size_t used = used_.load(std::memory_order_relaxed);
    const size_t capacity = capacity_.load(std::memory_order_relaxed);
    if (!base)
        return false;
    if (base != preparedBase_) {
        preparedBase_ = base;
        prepared_ = 0;
    }
    const size_t from = std::max(prepared_, used);
    // Compares before adding, so used + reach cannot overflow: capacity 100, used 90, reach 20
    // gives 100, since 20 > 10.
    const size_t until = std::min(capacity, reach > capacity - std::min(capacity, used) ? capacity : used + reach);
    if (from >= until)
        return false;
    const size_t bytes = std::min(step, until - from);
    PrefaultForWriting(base + from, bytes);
    prepared_ = from + bytes;
    return true;
}

}  // namespace qm
