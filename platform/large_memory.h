#pragma once
// Memory for tables of hundreds of thousands of entries. Filling fresh memory
// costs one page fault per page, and at tens of megabytes those faults take
// longer than the work itself: large blocks are taken where the system can
// back them with large pages, so a table of 24 MB costs a dozen faults, not
// six thousand. Small blocks come from the ordinary heap. (LargeBlock, in
// large_block.h, is a block of such memory owned whole.)
#include <cstddef>
#include <new>

namespace qm {

// At least `bytes` of memory, aligned for any type; throws std::bad_alloc.
// Give the same size to FreeLarge.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* memory, size_t bytes) noexcept;

// Zeroed pages straight from the system for at least `bytes`; with `large`,
// a range that starts on a large page and fills whole ones, so the system
// may back every page of it with one. Returns the start and sets `mapped` to
// the bytes taken, which UnmapPages wants back. Throws std::bad_alloc.
void* MapPages(size_t bytes, bool large, size_t& mapped);
void UnmapPages(void* memory, size_t mapped) noexcept;

// Asks that the pages of `bytes` at `memory`, memory not yet written, be
// backed by large pages where the system offers them; for a container that
// reserved its room from the ordinary heap. Only a hint: nothing changes
// where it is not taken.
void AdviseLargePages(const void* memory, size_t bytes) noexcept;

// Has the system set up the pages of `bytes` at `memory` for writing, as a
// write would, without changing what they hold: another thread can take the
// faults of memory that one is about to fill. Only a hint: nothing happens
// where the system offers no such call, or where the range is not writable
// memory of this process.
void PrefaultForWriting(const void* memory, size_t bytes) noexcept;

// For containers: std::vector<Slot, LargeAllocator<Slot>>.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}  // NOLINT: allocators convert implicitly

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

}  // namespace qm
