#include "platform/large_block.h"

#include <windows.h>

#include <new>
#include <utility>

namespace qm {

// Committed pages of VirtualAlloc are zeroed. Large pages on Windows need a
// privilege that users do not hold, so blocks are of ordinary pages.
LargeBlock::LargeBlock(size_t bytes) {
    if (bytes == 0)
        return;
    void* memory = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr)
        throw std::bad_alloc();
    data_ = static_cast<unsigned char*>(memory);
    size_ = bytes;
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

LargeBlock::~LargeBlock() { release(); }

void LargeBlock::release() {
    if (data_ != nullptr)
        ::VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace qm
