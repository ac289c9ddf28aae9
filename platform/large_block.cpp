#include "platform/large_block.h"

#include <utility>

#include "platform/large_memory.h"

namespace qm {
namespace {

// Blocks of at least a large page start on one and fill whole ones, so that
// every page of them can be a large one; smaller blocks take ordinary pages.
constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

LargeBlock::LargeBlock(size_t bytes) {
    if (bytes == 0)
        return;
    data_ = static_cast<unsigned char*>(MapPages(bytes, bytes >= kLargePage, size_));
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
    UnmapPages(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace qm
