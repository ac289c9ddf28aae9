#include "document/record_scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

#include "records/record_label.h"
#include "records/subrecord_walk.h"
#include "document/record_types.h"
#include "document/ring_handoff.h"
#include "document/views_ahead.h"
#include "document/working_stream.h"
#include "platform/large_block.h"
#include "platform/mapped_view.h"

namespace qm {
namespace {

constexpr int64_t kWindowBytes = int64_t{256} << 10;  // small enough to stay in cache while the walk reads it

// The file read block by block on a second thread into a ring of blocks, so
// that copying the next blocks out of the page cache overlaps the walk of
// this one. Block j holds the file's bytes from j * kBlockBytes and lies in
// slot j % kSlots; the slots follow each other in memory, after room for
// bytes carried over from the last slot to the first. Each side sleeps only
// when it waits for the other: the reader when every slot is full, the walk
// when the block it wants is not read yet. The thread lives as long as the
// object; the destructor stops it after the read under way and joins it.
class ReadAhead {
public:
    // 2 MB in all, a single large page where the system has them: on this
    // kind of machine fresh memory costs a page fault per 4 KB page, and
    // 500 of them take longer than the walk of 20 MB.
    static constexpr int64_t kBlockBytes = int64_t{128} << 10;
    static constexpr int64_t kSlots = 14;
    static constexpr int64_t kCarryBytes = kWindowBytes;
    static constexpr int64_t kFailed = -1;

    ReadAhead(const File& file, int64_t fileSize)
        : file_(file),
          fileSize_(fileSize),
          blocks_((fileSize + kBlockBytes - 1) / kBlockBytes),
          memory_(static_cast<size_t>(kCarryBytes + kSlots * kBlockBytes)),
          thread_([this] { run(); }) {}
    ~ReadAhead() {
        stop_ = true;
        released_.fetch_add(kSlots);  // wakes a reader waiting for a free slot
        WakeWaiter(released_);
        thread_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Waits until block j is read; returns the blocks read by then, or
    // kFailed when the reader failed before it (the caller then reads
    // itself, so the error is that of its own read).
    int64_t waitFor(int64_t j) {
        const int64_t ready = WaitForItem(ready_, j) & ~kFailedBit;
        return ready > j ? ready : kFailed;
    }
    // Blocks before j may be read over. Slots are handed back half the ring
    // at a time (at once when `now`), so that a reader waiting for room
    // wakes once per half, not once per block.
    void release(int64_t j, bool now = false) {
        const int64_t released = released_.load(std::memory_order_relaxed);
        if (j - released >= kSlots / 2 || (now && j > released)) {
            released_.store(j, std::memory_order_release);
            WakeWaiter(released_);
        }
    }
    int64_t released() const { return released_.load(std::memory_order_relaxed); }
    unsigned char* slot(int64_t j) { return memory_.data() + kCarryBytes + (j % kSlots) * kBlockBytes; }
    int64_t blockEnd(int64_t j) const { return std::min((j + 1) * kBlockBytes, fileSize_); }

private:
    void run() {
        for (int64_t j = 0; j < blocks_; ++j) {
            if (!WaitForFreeSlot(released_, j, kSlots, stop_))
                return;
            try {
                file_.readExact(j * kBlockBytes, slot(j), static_cast<size_t>(blockEnd(j) - j * kBlockBytes));
            } catch (...) {
                ready_.fetch_or(kFailedBit, std::memory_order_release);
                WakeWaiter(ready_);
                return;
            }
            ready_.store(j + 1, std::memory_order_release);
            WakeWaiter(ready_);
        }
    }

    const File& file_;
    const int64_t fileSize_;
    const int64_t blocks_;
    LargeBlock memory_;
    static constexpr int64_t kFailedBit = kRingFailedBit;
    std::atomic<int64_t> ready_{0};       // blocks read, with kFailedBit once a read failed
    std::atomic<int64_t> released_{0};    // blocks the walk is done with
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: starts after the members it uses
};

// A read window over the file: bytes(offset, n) serves any range that lies
// within the file. Served from the read ahead where the range's blocks
// follow each other in memory (a range that runs from the last slot into
// the first is carried in front of it), otherwise read at once, as is the
// whole of a small file and of a file still being written (beforeRead).
class Window {
public:
    Window(const File& file, const ScanOptions& options)
        : file_(file), fileSize_(options.size >= 0 ? options.size : file.size()), beforeRead_(options.beforeRead) {
        if (beforeRead_ || fileSize_ <= 2 * kWindowBytes)
            return;
        // Viewed in place where the system can, which copies nothing; the
        // last part page is read, as is a range the file no longer holds.
        if (MappedView::Supported() && fileSize_ <= file.size()) {
            viewLimit_ = MappedView::StartBefore(fileSize_);
            views_.emplace(file_, viewLimit_);
            view_.emplace();
        } else {
            ahead_.emplace(file_, fileSize_);
        }
    }

    int64_t fileSize() const { return fileSize_; }

    // Requires offset + n <= fileSize(); the pointer stays valid until the next call.
    [[gnu::always_inline]] const unsigned char* bytes(int64_t offset, int64_t n) {
        if (holds(offset, n)) [[likely]]
            return base_ + (offset - start_);
        return moved(offset, n);
    }
    // Whether bytes(offset, n) would serve the range from what it holds now.
    bool holds(int64_t offset, int64_t n) const {
        return offset >= plainStart_ && offset + n <= plainEnd_ && offset >= start_ && offset + n <= start_ + length_;
    }

    // The cache lines of the next few records are asked for ahead of the
    // walk: each record's place depends on the one before, and without this
    // the walk waits for memory at every record. A few lines at a fixed
    // distance suit records of a few hundred bytes.
    void prefetchAfter(int64_t offset) {
        if (offset + kPrefetchDistance + kPrefetchLines * 64 > start_ + length_)
            return;
        const unsigned char* ahead = base_ + (offset - start_) + kPrefetchDistance;
        for (int line = 0; line < kPrefetchLines; ++line)
            __builtin_prefetch(ahead + 64 * line);
    }

    // No range before `offset` is asked for again (the walk starts a record there).
    void keepFrom(int64_t offset) {
        if (ahead_)
            ahead_->release(std::min(offset, start_ + length_) / ReadAhead::kBlockBytes);
    }

    // The view lost pages while the walk read it: the file was shortened or
    // the device failed, and what the walk read there was zeros.
    bool viewFaulted() const { return current_ && current_->faulted(); }
    // Everything is read at once from here on, so the file itself tells what became of it.
    void readFromNowOn() {
        views_.reset();
        view_.reset();
        current_ = nullptr;
        length_ = 0;
    }
    // A record of zeros where the view holds it: the zeros a page shows
    // past the end of a file shortened meanwhile, or damage. False, with
    // everything read at once from here on, when the file is now shorter
    // than the view.
    bool viewStillHolds() {
        // Asked once per view: a file padded with zeros has many such records.
        if (!current_ || start_ + length_ <= confirmedEnd_)
            return true;
        if (file_.size() >= start_ + length_) {
            confirmedEnd_ = start_ + length_;
            return true;
        }
        readFromNowOn();
        return false;
    }
    // Throws when the file is now shorter than the part viewed: its last
    // page may have shown zeros past the new end without a fault.
    void checkViewed() const {
        if (viewedEnd_ > 0 && file_.size() < viewedEnd_)
            throw PastEndError(file_.path(), viewedEnd_);
    }

private:
    static constexpr int64_t kPrefetchDistance = 2048;
    static constexpr int kPrefetchLines = 6;

    [[gnu::noinline]] const unsigned char* moved(int64_t offset, int64_t n) {
        // The window a scan without read ahead would hold: what is read at
        // once is read there, so a read that fails (a file shorter than its
        // size, a bad disk) fails at the same record with the same message.
        if (offset < plainStart_ || offset + n > plainEnd_) {
            plainStart_ = offset;
            plainEnd_ = offset + std::min(std::max(n, kWindowBytes), fileSize_ - offset);
            if (ahead_ && !aheadReads(plainStart_, plainEnd_)) {
                ahead_.reset();
                length_ = 0;  // read at once from here on
            }
        }
        if (offset < start_ || offset + n > start_ + length_)
            refill(offset, n);
        return base_ + (offset - start_);
    }

    void refill(int64_t offset, int64_t n) {
        if (ahead_ && fromReadAhead(offset, n))
            return;
        if (views_ && offset + n <= viewLimit_) {
            if (const ViewsAhead::Served served = views_->serve(offset, n); served.view) {
                current_ = served.view;
                base_ = served.view->data();
                start_ = served.start;
                length_ = served.length;
                viewedEnd_ = std::max(viewedEnd_, start_ + length_);
                return;
            }
        }
        // A range no view ahead holds whole (a long record) gets a view of its own.
        if (view_ && offset + n <= viewLimit_ && !view_->faulted()) {
            const int64_t from = MappedView::StartBefore(offset);
            if (view_->view(file_, from, static_cast<size_t>(offset + n - from))) {
                current_ = &*view_;
                base_ = view_->data();
                start_ = from;
                length_ = offset + n - from;
                viewedEnd_ = std::max(viewedEnd_, start_ + length_);
                return;
            }
            readFromNowOn();  // refused: read from here on
        }
        current_ = nullptr;
        const int64_t want = plainEnd_ - plainStart_;
        if (static_cast<int64_t>(single_.size()) < want)
            single_.resize(static_cast<size_t>(want));
        if (beforeRead_)
            beforeRead_(plainEnd_);
        file_.readExact(plainStart_, single_.data(), static_cast<size_t>(want));
        base_ = single_.data();
        start_ = plainStart_;
        length_ = want;
    }

    // False when the read ahead failed before `end`. Waits for its blocks
    // where the ring can hold them from `start`; a longer range is read at once anyway.
    bool aheadReads(int64_t start, int64_t end) {
        const int64_t last = (end - 1) / ReadAhead::kBlockBytes;
        if (last - ahead_->released() >= ReadAhead::kSlots)
            ahead_->release(start / ReadAhead::kBlockBytes, true);
        return last - ahead_->released() >= ReadAhead::kSlots || ahead_->waitFor(last) != ReadAhead::kFailed;
    }

    // False where the range is not (or no longer) in the ring: before the
    // blocks kept, longer than the ring from them, or past a failed read.
    bool fromReadAhead(int64_t offset, int64_t n) {
        constexpr int64_t kBlock = ReadAhead::kBlockBytes;
        constexpr int64_t kSlots = ReadAhead::kSlots;
        const int64_t first = offset / kBlock;
        const int64_t last = (offset + n - 1) / kBlock;
        if (first < ahead_->released())
            return false;
        if (last - ahead_->released() >= kSlots)
            ahead_->release(first, true);
        if (last - ahead_->released() >= kSlots)
            return false;
        const int64_t ready = ahead_->waitFor(last);
        if (ready == ReadAhead::kFailed) {
            ahead_.reset();  // the read here gives the error, or the bytes if it passed
            return false;
        }
        // The window reaches as far as the blocks read follow each other in memory.
        const int64_t wrap = first - first % kSlots + kSlots - 1;  // the block in the last slot
        const int64_t through = std::min(ready, ahead_->released() + kSlots) - 1;
        if (last <= wrap) {
            base_ = ahead_->slot(first);
            start_ = first * kBlock;
            length_ = ahead_->blockEnd(std::min(through, wrap)) - start_;
            return true;
        }
        // The range runs from the last slot into the first: its start goes in front of the first.
        const int64_t carried = (wrap + 1) * kBlock - offset;
        if (carried > ReadAhead::kCarryBytes)
            return false;
        std::memcpy(ahead_->slot(wrap + 1) - carried, ahead_->slot(first) + (offset - first * kBlock),
                    static_cast<size_t>(carried));
        base_ = ahead_->slot(wrap + 1) - carried;
        start_ = offset;
        length_ = ahead_->blockEnd(std::min(through, wrap + kSlots)) - start_;
        return true;
    }

    const File& file_;
    int64_t fileSize_;
    const std::function<void(int64_t)>& beforeRead_;
    std::vector<unsigned char> single_;  // the window when it is not in the read ahead
    int64_t plainStart_ = 0;
    int64_t plainEnd_ = 0;
    const unsigned char* base_ = nullptr;
    int64_t start_ = 0;
    int64_t length_ = 0;
    std::optional<ReadAhead> ahead_;
    std::optional<ViewsAhead> views_;
    std::optional<MappedView> view_;
    const MappedView* current_ = nullptr;  // the view the window lies in, if any
    int64_t viewLimit_ = 0;  // views end by here: the last whole page of the file
    int64_t viewedEnd_ = 0;  // the end of everything viewed so far
    int64_t confirmedEnd_ = 0;  // the file held everything up to here after it was viewed
};

const uint32_t kFoldedSchd = FoldedTag("schd");
// Tags as the walk copies them from the header, unfolded.
uint32_t TagAsRead(const char* tag) {
    uint32_t word;
    std::memcpy(&word, tag, 4);
    return word;
}
const uint32_t kInfoTag = TagAsRead("INFO");
const uint32_t kDialTag = TagAsRead("DIAL");
const uint32_t kFoldedName = FoldedTag("name");
const uint32_t kFoldedFnam = FoldedTag("fnam");

// The subrecord walk for a record's ID and name (with kKeepText, their
// bytes copied into the row), straight over the record's bytes in memory:
// `record` is its header, `length` its whole length. False when a subrecord
// reaches past the record's end, which only a damaged record does: the walk
// through the window then takes the record from the start and meets the
// damage as it would anyway.
template <bool kKeepText>
bool FindIdAndNameInMemory(const unsigned char* record, int64_t length, uint32_t idTag, RecordRow& row) {
    bool idFound = false, nameFound = false;
    SubrecordWalk walk(std::string_view(reinterpret_cast<const char*>(record) + kRecordHeaderSize,
                                        static_cast<size_t>(length) - kRecordHeaderSize));
    SubrecordView sub;
    while (!(idFound && nameFound)) {
        if (!walk.Next(sub))
            return walk.AtEnd();
        const uint32_t subTag = FoldedTag(sub.tag.data());
        const bool isId = !idFound && subTag == idTag;
        const bool isName = !nameFound && subTag == kFoldedFnam;
        if constexpr (kKeepText) {
            if (isId)
                row.id.assign(sub.data.data(), sub.data.size());
            if (isName)
                row.name.assign(sub.data.data(), sub.data.size());
        }
        idFound |= isId;
        nameFound |= isName;
    }
    return true;
}

// A first guess at the row count, so the rows rarely move while they grow.
size_t ExpectedRows(int64_t fileSize) { return static_cast<size_t>(std::min<int64_t>(fileSize / 256, 4'000'000)); }

}  // namespace

ScanResult ScanRecords(const File& file) { return ScanRecords(file, ScanOptions{}); }

ScanResult ScanRecords(const File& file, const ScanOptions& options) {
    ScanResult result;
    Window window(file, options);
    const int64_t size = window.fileSize();
    if (!options.onRow)
        result.rows.reserve(ExpectedRows(size));
    int64_t o = 0;
    int64_t sequence = 0;
    // Rows handed to a callback reuse one row; without text it needs no reset.
    RecordRow reused;
    // The topic the responses that follow belong to: the last DIAL's NAME.
    std::string topic;
    const auto walk = [&] {
        while (o < size) {
            result.stopOffset = o;
            window.keepFrom(o);
            if (size - o < 8)
                throw PastEndError(file.path(), o + 8);
            const unsigned char* header = window.bytes(o, 8);
            window.prefetchAfter(o);
            uint32_t tag;  // the four bytes as they are, copied at once
            std::memcpy(&tag, header, 4);
            const int64_t recordSize = ReadLittleEndian32(header + 4);
            if (tag == 0 && !window.viewStillHolds())
                continue;  // the record again, read
            // A record cut by the end of the file is damage, not a record.
            const int64_t end = o + 16 + recordSize;
            if (end > size)
                throw PastEndError(file.path(), end);
            RecordRow fresh;
            RecordRow& row = options.onRow ? reused : fresh;
            if (options.onRow && options.keepText) {
                row.id = std::string_view();
                row.name = std::string_view();
            }
            std::memcpy(row.tagBytes.data(), &tag, 4);
            const bool isScript = std::memcmp(&tag, "SCPT", 4) == 0;
            const uint32_t idTag = isScript ? kFoldedSchd : kFoldedName;

            // Most records lie whole in what the window holds: their walk
            // needs no window at every subrecord.
            const bool whole = window.holds(o, end - o);
            const bool inMemory =
                whole && (options.keepText ? FindIdAndNameInMemory<true>(header, end - o, idTag, row)
                                           : FindIdAndNameInMemory<false>(header, end - o, idTag, row));
            if (whole && !inMemory && options.keepText) {  // what it took before it met the damage goes
                row.id = std::string_view();
                row.name = std::string_view();
            }
            // One walk serves both lookups: the ID lookup fails if a read fails
            // before its match, the name lookup likewise before its own.
            bool idFound = inMemory, nameFound = inMemory;
            int64_t p = o + 16;
            while (p < end && !(idFound && nameFound)) {
                if (size - p < 8)
                    throw PastEndError(file.path(), p + 8);
                const unsigned char* sub = window.bytes(p, 8);
                const uint32_t subTag = FoldedTag(reinterpret_cast<const char*>(sub));
                const int64_t dataLength = ReadLittleEndian32(sub + 4);
                if (dataLength > size - (p + 8))
                    throw PastEndError(file.path(), p + 8 + dataLength);
                const bool isId = !idFound && subTag == idTag;
                const bool isName = !nameFound && subTag == kFoldedFnam;
                if (!options.keepText) {
                    idFound |= isId;
                    nameFound |= isName;
                } else if (isId || isName) {
                    const auto* data = reinterpret_cast<const char*>(window.bytes(p + 8, dataLength));
                    if (isId) {
                        row.id.assign(data, static_cast<size_t>(dataLength));
                        idFound = true;
                    }
                    if (isName) {
                        row.name.assign(data, static_cast<size_t>(dataLength));
                        nameFound = true;
                    }
                }
                p += 8 + dataLength;
            }
            row.offset = o;
            row.length = 16 + recordSize;
            row.sequence = sequence;
            row.typeIndex = TypeIndexOfFolded(FoldedTag(reinterpret_cast<const char*>(&tag)));
            std::string label;
            if (options.keepText && MayHaveLabel(row.tag())) {
                if (tag == kInfoTag) {
                    label = topic;
                } else {
                    const auto* data = reinterpret_cast<const char*>(window.bytes(o + 16, recordSize));
                    label = RecordLabel(row.tag(), std::string_view(data, static_cast<size_t>(recordSize)));
                }
            } else if (options.keepText && tag == kDialTag) {
                topic = TopicLabel(row.id);  // a topic's NAME is its row's ID
            }
            if (window.viewFaulted()) {
                window.readFromNowOn();  // the record again, read
                continue;
            }
            ++sequence;
            ++result.rowsRead;
            if (options.onRow) {
                options.onRow(row, label);
            } else {
                if (!label.empty())
                    result.labels.emplace(row.sequence, std::move(label));
                result.rows.push_back(std::move(row));
            }
            o += 16 + recordSize;
        }
        window.checkViewed();
    };
    for (;;) {
        try {
            walk();
        } catch (const ReadError& e) {
            if (window.viewFaulted()) {
                // Damage made of the zeros a lost page showed: the record again, read.
                window.readFromNowOn();
                continue;
            }
            result.failed = true;
            result.error = e.what();
        }
        return result;
    }
}

}  // namespace qm
