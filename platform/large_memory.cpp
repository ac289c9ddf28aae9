#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace qm {
namespace {

// Large pages on x86-64 and arm64 Linux.
constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kSmallPage = size_t{4} << 10;
// Below this the heap serves; above it one large page, even partly used,
// costs less than the faults of the small ones.
constexpr size_t kLeastLarge = size_t{1} << 20;

size_t RoundedUp(size_t bytes, size_t page) { return (bytes + page - 1) / page * page; }

}  // namespace

void* MapPages(size_t bytes, bool large, size_t& mapped) {
    const size_t length = RoundedUp(bytes == 0 ? 1 : bytes, large ? kLargePage : kSmallPage);
    // Large pages need an aligned range: map one page more and trim the ends.
    const size_t spare = large ? kLargePage : 0;
    void* taken = mmap(nullptr, length + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (taken == MAP_FAILED)
        throw std::bad_alloc();
    mapped = length;
    if (!large)
        return taken;
    const auto start = reinterpret_cast<uintptr_t>(taken);
    const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
    if (aligned > start)
        munmap(taken, aligned - start);
    if (const size_t tail = start + length + spare - (aligned + length); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
#endif
    return reinterpret_cast<void*>(aligned);
}

void UnmapPages(void* memory, size_t mapped) noexcept {
    if (memory)
        munmap(memory, mapped);
}

void* AllocateLarge(size_t bytes) {
    if (bytes < kLeastLarge) {
        if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
            return memory;
        throw std::bad_alloc();
    }
    size_t mapped = 0;
    return MapPages(bytes, /*large=*/true, mapped);
}

void AdviseLargePages(const void* memory, size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    // Only whole large pages inside the range can be backed by one.
    const auto start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = (start + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
    const uintptr_t end = (start + bytes) & ~(uintptr_t{kLargePage} - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

void PrefaultForWriting(const void* memory, size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    const auto start = reinterpret_cast<uintptr_t>(memory) & ~(uintptr_t{kSmallPage} - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(memory) + bytes;
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)bytes;
#endif
}

void FreeLarge(void* memory, size_t bytes) noexcept {
    if (bytes < kLeastLarge)
        std::free(memory);
    else
        UnmapPages(memory, RoundedUp(bytes, kLargePage));
}

}  // namespace qm
