// Windows commits large blocks in ordinary pages: large pages there need a
// privilege that users rarely hold.
#include "platform/large_memory.h"

#include <windows.h>

#include <cstdlib>

namespace qm {
namespace {

constexpr size_t kLargeBlock = size_t{2} << 20;

}  // namespace

void* MapPages(size_t bytes, bool /*large*/, size_t& mapped) {
    // Committed pages of VirtualAlloc are zeroed.
    void* memory = VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory)
        throw std::bad_alloc();
    mapped = bytes;
    return memory;
}

void UnmapPages(void* memory, size_t /*mapped*/) noexcept {
    if (memory)
        VirtualFree(memory, 0, MEM_RELEASE);
}

void* AllocateLarge(size_t bytes) {
    if (bytes >= kLargeBlock) {
        size_t mapped = 0;
        return MapPages(bytes, true, mapped);
    }
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}

void AdviseLargePages(const void*, size_t) noexcept {}

void PrefaultForWriting(const void*, size_t) noexcept {}

void FreeLarge(void* memory, size_t bytes) noexcept {
    if (bytes < kLargeBlock)
        std::free(memory);
    else
        UnmapPages(memory, bytes);
}

}  // namespace qm
