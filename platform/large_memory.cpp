#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace qm {
namespace {

// Large pages on x86-64 and arm64 Linux.
constexpr size_t kLargePage = size_t{2} << 20;
// Below this the heap serves; above it one large page, even partly used,
// costs less than the faults of the small ones.
constexpr size_t kLeastLarge = size_t{1} << 20;

size_t MappedBytes(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* AllocateLarge(size_t bytes) {
    if (bytes < kLeastLarge) {
        if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
            return memory;
        throw std::bad_alloc();
    }
    // Large pages need an aligned range: map one page more and trim the ends.
    const size_t length = MappedBytes(bytes);
    void* mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const size_t tail = start + length + kLargePage - (aligned + length); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
#endif
    return reinterpret_cast<void*>(aligned);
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

void FreeLarge(void* memory, size_t bytes) noexcept {
    if (bytes < kLeastLarge)
        std::free(memory);
    else if (memory)
        munmap(memory, MappedBytes(bytes));
}

}  // namespace qm
