#pragma once
// A read-only view of part of a file, straight from the system's cache:
// reading it copies nothing (mapped_view.cpp on POSIX; on Win32 there is
// none, and readers read the file instead).
//
// Another program that shortens the file while it is viewed takes the pages
// past its new end away, and touching one would end the process. Here such
// a touch reads zeros instead and marks the view as faulted: a reader that
// has read through a view asks faulted() before it trusts the bytes, and
// reads the file itself once it is set, which then tells what happened.
// The page that holds the new end may show zeros after it without a fault:
// a reader also compares the file's size with what it viewed at the end.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace qm {

class MappedView {
public:
    // Whether the system offers views at all.
    static bool Supported();
    // Views start at multiples of this.
    static int64_t Granularity();
    // The start of a view that reaches `offset`: the multiple of Granularity() at or before it.
    static int64_t StartBefore(int64_t offset) { return offset / Granularity() * Granularity(); }

    MappedView() = default;
    ~MappedView();
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    // Views bytes [offset, offset + n) of `file` in place of what was viewed
    // before; offset must be a multiple of Granularity(). False when the
    // system refuses, with nothing viewed: the caller reads instead.
    bool view(const File& file, int64_t offset, size_t n);
    const unsigned char* data() const { return data_; }
    // A page of the view could not be read (the file was shortened, or the
    // device failed): what it showed was zeros. Stays set for the object's life.
    bool faulted() const { return faulted_ && faulted_->load(std::memory_order_acquire); }

private:
    void release() noexcept;

    unsigned char* data_ = nullptr;
    size_t length_ = 0;
    int guard_ = -1;  // the view's place among those the fault handler knows
    const std::atomic<bool>* faulted_ = nullptr;  // the flag the handler sets
};

}  // namespace qm
