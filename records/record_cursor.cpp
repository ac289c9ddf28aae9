/*
 * Reads records from a file in two ways: RecordCursor walks them front to back, and RecordFetcher
 * gets one by offset and length. Both keep a window of the file and answer from it when the whole
 * range lies inside. The pointers they hand out lead into reused memory, so they are to be used
 * before the next call.
 */
#include "records/record_cursor.h"

#include <algorithm>

#include "records/record_header.h"

namespace qm {
namespace {

constexpr int64_t kWindowBytes = int64_t{1} << 20;
// A request this far past the window's end still counts as moving forward.
constexpr int64_t kForwardReach = int64_t{1} << 20;
// Views are made larger: each costs the system a call to set up and one to take down.
constexpr int64_t kViewBytes = int64_t{4} << 20;

}  // namespace

RecordCursor::RecordCursor(const File& file) : file_(file), size_(file.size()) {}
RecordCursor::RecordCursor(const File& file, int64_t size) : file_(file), size_(size) {}

// The caller must keep `offset + n` within `size_`: the read is cut there, and the window would
// then be shorter than `n`.
const unsigned char* RecordCursor::bytes(int64_t offset, int64_t n) {
    if (offset < windowStart_ || offset + n > windowStart_ + windowLength_) {
        const int64_t want = std::min(std::max(n, kWindowBytes), size_ - offset);
        file_.readExact(offset, window_.Room(static_cast<size_t>(want)), static_cast<size_t>(want));
        windowStart_ = offset;
        windowLength_ = want;
    }
    return window_.data() + (offset - windowStart_);
}

bool RecordCursor::Next(RecordView& record) {
    if (next_ >= size_)
        return false;
    if (size_ - next_ < 16)
        throw PastEndError(file_.path(), next_ + 16);
    // The length is taken out at once, as the second call to bytes replaces the window when the
    // record reaches past it.
    const int64_t length = RecordLength(bytes(next_, 16));
    if (length > size_ - next_)
        throw PastEndError(file_.path(), next_ + length);
    record.offset = next_;
    record.sequence = sequence_++;
    record.bytes = bytes(next_, length);
    record.length = length;
    next_ += length;
    return true;
}

const unsigned char* RecordFetcher::Fetch(int64_t offset, int64_t length) {
    if (offset >= windowStart_ && offset + length <= windowStart_ + windowLength_)
        return windowBytes_ + (offset - windowStart_);
    if (length > size_ - offset)
        throw PastEndError(file_.path(), offset + length);
    const bool forward = offset >= windowStart_ && offset <= windowStart_ + windowLength_ + kForwardReach;
    // A jump backwards or far ahead is read on its own, leaving the window for the forward run to
    // return to. With a window over the first 4 MiB, a record at 4.5 MiB moves it and one at 6 MiB
    // does not.
    if (!forward && windowLength_ > 0) {
        // Many records of a plugin may meet the same record of a master.
        if (offset == singleOffset_ && length == singleLength_)
            return single_.data();
        if (static_cast<int64_t>(single_.size()) < length)
            single_.resize(static_cast<size_t>(length));
        // Marks the buffer as holding no record, so that if the read throws midway its bytes are
        // not later taken for the old one.
        singleLength_ = -1;
        file_.readExact(offset, single_.data(), static_cast<size_t>(length));
        singleOffset_ = offset;
        singleLength_ = length;
        return single_.data();
    }
    const int64_t viewStart = MappedView::StartBefore(offset);
    const int64_t viewEnd = std::min(std::max(offset + length, viewStart + kViewBytes), size_);
    if (Viewable(file_, size_) && view_.view(file_, viewStart, static_cast<size_t>(viewEnd - viewStart))) {
        windowBytes_ = view_.data();
        windowStart_ = viewStart;
        windowLength_ = viewEnd - viewStart;
        return windowBytes_ + (offset - viewStart);
    }
    // Plain reading takes over when no view can be had; this window starts at the record itself.
    const int64_t want = std::min(std::max(length, kWindowBytes), size_ - offset);
    file_.readExact(offset, window_.Room(static_cast<size_t>(want)), static_cast<size_t>(want));
    windowBytes_ = window_.data();
    windowStart_ = offset;
    windowLength_ = want;
    return windowBytes_;
}

}  // namespace qm
