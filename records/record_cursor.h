#pragma once
// Walks the records of a file in order and hands out each whole record's
// bytes from a large read-ahead window, so a pass over a plugin of hundreds
// of thousands of records costs a few hundred reads.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/large_block.h"
#include "platform/mapped_view.h"
#include "records/subrecord_walk.h"

namespace qm {

// Room for reads of a file: taken whole, in large pages where the system
// has them; the program never clears it, since every byte used is read into it first.
class ReadBuffer {
public:
    unsigned char* Room(size_t bytes) {
        constexpr size_t kLeast = size_t{2} << 20;
        if (block_.size() < bytes)
            block_ = LargeBlock(bytes > kLeast ? bytes : kLeast);
        return data();
    }
    unsigned char* data() const { return block_.data(); }

private:
    LargeBlock block_;
};

struct RecordView {
    int64_t offset = 0;
    int64_t sequence = 0;              // zero-based position in the file, as the scan counts
    const unsigned char* bytes = nullptr;  // the whole record: header and data
    int64_t length = 0;                // 16 + size

    std::string_view tag() const { return {reinterpret_cast<const char*>(bytes), 4}; }
    std::string_view data() const { return {reinterpret_cast<const char*>(bytes) + 16, static_cast<size_t>(length - 16)}; }
};

class RecordCursor {
public:
    explicit RecordCursor(const File& file);
    // Walks the first `size` bytes only: passes that must agree on where the
    // file ends take its size from one look.
    RecordCursor(const File& file, int64_t size);

    // The next record, or false at the end of the file. Throws ReadError
    // naming the file when a record runs past its end.
    bool Next(RecordView& record);
    // The records handed out so far.
    int64_t Sequence() const { return sequence_; }

private:
    const unsigned char* bytes(int64_t offset, int64_t n);

    const File& file_;
    int64_t size_;
    int64_t next_ = 0;
    int64_t sequence_ = 0;
    ReadBuffer window_;
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
};

// Reads records of a file by offset, in whatever order they are asked for.
// Requests that move forward through the file are served from a large
// window, viewed in place where the system offers views (see MappedView);
// a jump elsewhere reads only the record asked for, into a buffer of its
// own, so the window keeps its place for the requests that follow.
class RecordFetcher {
public:
    explicit RecordFetcher(const File& file) : file_(file), size_(file.size()) {}
    // The `length` bytes at `offset`; valid until the next call.
    const unsigned char* Fetch(int64_t offset, int64_t length);
    // A page of a view was lost while it was viewed (another program
    // shortened the file, or the device failed): bytes handed out may have
    // been zeros instead of the file's.
    bool LostPages() const { return view_.faulted(); }

private:
    const File& file_;
    int64_t size_;
    MappedView view_;
    ReadBuffer window_;
    const unsigned char* windowBytes_ = nullptr;  // the view's or window_'s
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
    std::vector<unsigned char> single_;
    int64_t singleOffset_ = -1;  // what single_ holds
    int64_t singleLength_ = -1;
};

// Whether the first `size` bytes of `file` are viewed rather than read:
// where the system offers views, and the file holds them all. Files up to a
// megabyte are read: setting up a view costs more than reading so few bytes.
inline bool Viewable(const File& file, int64_t size) {
    constexpr int64_t kViewedFrom = int64_t{1} << 20;
    return size >= kViewedFrom && MappedView::Supported() && size <= file.size();
}

}  // namespace qm
