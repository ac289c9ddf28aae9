#include "platform/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace qm {
namespace {

// The size of a large page on the systems this runs on; blocks of at least
// that are rounded to it and start on it, so that every page of a block can
// be a large one. Smaller blocks take ordinary pages.
constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kSmallPage = size_t{4} << 10;

}  // namespace

LargeBlock::LargeBlock(size_t bytes) {
    if (bytes == 0)
        return;
    if (bytes < kLargePage) {
        // Too small for a large page: ordinary pages, as many as it needs.
        const size_t size = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<unsigned char*>(mapped);
        size_ = size;
        return;
    }
    const size_t size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    // Mapped with room to spare, then trimmed to a block that starts on a large page.
    void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<unsigned char*>(mapped);
    const auto address = reinterpret_cast<uintptr_t>(start);
    const size_t lead = (kLargePage - address % kLargePage) % kLargePage;
    if (lead != 0)
        ::munmap(start, lead);
    ::munmap(start + lead + size, kLargePage - lead);
    data_ = start + lead;
    size_ = size;
#if defined(MADV_HUGEPAGE)
    ::madvise(data_, size_, MADV_HUGEPAGE);  // a hint: without large pages the block works the same
#endif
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
        ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace qm
