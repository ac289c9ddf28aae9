// Windows commits large blocks in ordinary pages: large pages there need a
// privilege that users rarely hold.
#include "platform/large_memory.h"

#include <windows.h>

#include <cstdlib>

namespace qm {
namespace {

constexpr size_t kLargeBlock = size_t{2} << 20;

}  // namespace

void* AllocateLarge(size_t bytes) {
    void* memory = bytes < kLargeBlock ? std::malloc(bytes == 0 ? 1 : bytes)
                                       : VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void AdviseLargePages(const void*, size_t) noexcept {}

void FreeLarge(void* memory, size_t bytes) noexcept {
    if (bytes < kLargeBlock)
        std::free(memory);
    else if (memory)
        VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace qm
