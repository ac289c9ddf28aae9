#pragma once
// Zeroed memory straight from the system, for the large arrays of an index
// that lives as long as its owner. The system may back a block of 2 MB or
// more with large pages: where every page fault is costly, one 2 MB page
// costs one fault instead of 512, and building an index writes every page
// it holds once. A smaller block takes ordinary pages.
#include <cstddef>

namespace qm {

class LargeBlock {
public:
    LargeBlock() = default;
    // At least `bytes` zeroed bytes. Throws std::bad_alloc.
    explicit LargeBlock(size_t bytes);
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;
    ~LargeBlock();

    unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void release();

    unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace qm
