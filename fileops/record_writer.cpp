#include "fileops/record_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "fileops/plugin_output.h"

namespace qm {
namespace {

// Buffers for gathering small records; a range at least kDirectCopy long is
// copied straight from file to file instead.
constexpr int64_t kBufferSize = int64_t{4} << 20;
constexpr int64_t kDirectCopy = int64_t{1} << 20;
// Ranges closer than this share one read; wider gaps start a new one.
constexpr int64_t kMaxReadGap = int64_t{256} << 10;

// A buffer whose bytes are not set first: its pages are taken from the system
// only as they are written, so a save of a few small records costs a few pages.
std::unique_ptr<char[]> UnfilledBuffer() { return std::unique_ptr<char[]>(new char[kBufferSize]); }

[[noreturn]] void ThrowPastEnd(const File& source, const ByteRange& range) {
    throw PastEndError(source.path(), range.offset + range.length);
}

// Gathers ranges into an output buffer through a read window over the
// source, so runs of small records cost one read and one write per block.
class RangeCopier {
public:
    RangeCopier(const File& source, File& destination, int64_t at)
        : source_(source), destination_(destination), outPos_(at), sourceSize_(source.size()) {}

    void Copy(std::span<const ByteRange> ranges) {
        for (size_t i = 0; i < ranges.size(); ++i) {
            const ByteRange& r = ranges[i];
            if (r.bytes) {
                Append(r.bytes->data(), static_cast<int64_t>(r.bytes->size()));
                continue;
            }
            if (r.length <= 0)
                continue;
            if (r.offset < 0 || r.length > sourceSize_ - r.offset)
                ThrowPastEnd(source_, r);
            if (r.length >= kDirectCopy) {
                Flush();
                CopyBytesInKernel(source_, r.offset, destination_, outPos_, r.length, Writeback::AsWritten);
                outPos_ += r.length;
                continue;
            }
            if (r.offset < windowStart_ || r.offset + r.length > windowStart_ + windowLength_)
                FillWindow(ranges, i);
            Append(window_.get() + (r.offset - windowStart_), r.length);
        }
        Flush();
    }

    int64_t End() const { return outPos_; }

private:
    // Reads from ranges[i] on, as far as the following small ranges lie close
    // behind it and fit into the window.
    void FillWindow(std::span<const ByteRange> ranges, size_t i) {
        const int64_t start = ranges[i].offset;
        int64_t end = start + ranges[i].length;
        for (size_t j = i + 1; j < ranges.size(); ++j) {
            const ByteRange& next = ranges[j];
            if (next.length <= 0 || next.bytes)
                continue;
            if (next.length >= kDirectCopy || next.offset < end || next.offset - end > kMaxReadGap ||
                next.offset + next.length - start > kBufferSize || next.offset + next.length > sourceSize_)
                break;
            end = next.offset + next.length;
        }
        if (!window_)
            window_ = UnfilledBuffer();
        source_.readExact(start, window_.get(), static_cast<size_t>(end - start));
        windowStart_ = start;
        windowLength_ = end - start;
    }

    void Append(const char* data, int64_t n) {
        if (!out_)
            out_ = UnfilledBuffer();
        while (n > 0) {
            const int64_t room = kBufferSize - outUsed_;
            const int64_t chunk = std::min(room, n);
            std::memcpy(out_.get() + outUsed_, data, static_cast<size_t>(chunk));
            outUsed_ += chunk;
            data += chunk;
            n -= chunk;
            if (outUsed_ == kBufferSize)
                Flush();
        }
    }

    void Flush() {
        if (outUsed_ == 0)
            return;
        destination_.writeExact(outPos_, out_.get(), static_cast<size_t>(outUsed_));
        destination_.startWriteback(outPos_, outUsed_);  // on to the device while the next block gathers
        outPos_ += outUsed_;
        outUsed_ = 0;
    }

    const File& source_;
    File& destination_;
    int64_t outPos_;
    const int64_t sourceSize_;
    std::unique_ptr<char[]> window_;
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
    std::unique_ptr<char[]> out_;
    int64_t outUsed_ = 0;
};

}  // namespace

std::vector<ByteRange> RangesOfRows(std::span<const RecordRow> rows, bool markedOnly,
                                    const RecordReplacements* replacements) {
    std::vector<ByteRange> ranges;
    for (const RecordRow& row : rows) {
        if (markedOnly && !row.marked)
            continue;
        if (replacements) {
            if (const auto found = replacements->find(row.sequence); found != replacements->end()) {
                ranges.push_back({row.offset, row.length, &found->second});
                continue;
            }
        }
        if (!ranges.empty() && !ranges.back().bytes && ranges.back().offset + ranges.back().length == row.offset &&
            row.length >= 0)
            ranges.back().length += row.length;
        else
            ranges.push_back({row.offset, row.length});
    }
    return ranges;
}

int64_t WriteRanges(const File& source, std::span<const ByteRange> ranges, File& destination, int64_t at) {
    RangeCopier copier(source, destination, at);
    copier.Copy(ranges);
    return copier.End() - at;
}

void WriteRangesToFile(const File& source, std::span<const ByteRange> ranges,
                       const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions,
                       std::optional<int64_t> records) {
    WriteOutputFile(destination, writeOptions, [&](File& temp) { WriteRanges(source, ranges, temp); }, records);
}

}  // namespace qm
