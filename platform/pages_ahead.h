#pragma once
// Memory that one thread fills front to back, made ready ahead of it by
// another that has time to spare: the pages just past what the filling
// thread has used are faulted in (see PrefaultForWriting), so that its own
// writes find them present. Where every fresh page costs a fault that takes
// longer than filling it, this moves that cost off the busier thread.
#include <atomic>
#include <cstddef>

namespace qm {

class PagesAhead {
public:
    // The filling thread: its memory at `base` holds `capacity` bytes, of
    // which it has written `used`. Call again as it fills, and whenever the
    // memory moves.
    void Publish(const void* base, size_t used, size_t capacity) noexcept {
        capacity_.store(capacity, std::memory_order_relaxed);
        used_.store(used, std::memory_order_relaxed);
        base_.store(static_cast<const char*>(base), std::memory_order_release);
    }

    // The other thread: faults in at most `step` bytes of pages not yet
    // ready, no further than `reach` past what is used. False when there
    // is nothing to do. Memory that has moved since it was published may
    // be faulted in for nothing, never changed.
    bool Prepare(size_t reach, size_t step) noexcept;

private:
    std::atomic<const char*> base_{nullptr};
    std::atomic<size_t> used_{0};
    std::atomic<size_t> capacity_{0};
    // The preparing thread's own.
    const char* preparedBase_ = nullptr;
    size_t prepared_ = 0;  // bytes from base ready
};

}  // namespace qm
