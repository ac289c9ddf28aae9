#include "cleaning/records_ahead.h"

#include <algorithm>
#include <string>

#include "cleaning/record_key.h"
#include "document/working_stream.h"

namespace qm::cleaning {
namespace {

// Large enough that handing a chunk over costs nothing next to reading it,
// small enough that the chunks read ahead take little memory.
constexpr int64_t kChunkBytes = int64_t{2} << 20;

}  // namespace

RecordsAhead::RecordsAhead(const File& plugin, int64_t size, const MasterIndex& masters, bool lookUp)
    : file_(plugin), size_(size), masters_(masters), lookUp_(lookUp), reader_([this] { Read(); }) {}

RecordsAhead::~RecordsAhead() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

std::span<const RecordAhead> RecordsAhead::Next() {
    std::unique_lock lock(mutex_);
    if (holding_) {
        ++released_;
        holding_ = false;
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return filled_ > released_; });
    Chunk& chunk = chunks_[released_ % kChunks];
    holding_ = true;
    lock.unlock();
    if (chunk.failure)
        std::rethrow_exception(chunk.failure);
    return chunk.records;
}

void RecordsAhead::Read() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || filled_ - released_ < kChunks; });
            if (stop_)
                return;
        }
        Chunk& chunk = chunks_[filled_ % kChunks];  // only this thread moves filled_
        Fill(chunk);
        {
            const std::lock_guard lock(mutex_);
            ++filled_;
        }
        changed_.notify_all();
        if (chunk.end || chunk.failure)
            return;
    }
}

void RecordsAhead::Fill(Chunk& chunk) {
    chunk.records.clear();
    chunk.failure = nullptr;
    chunk.end = false;
    try {
        if (next_ >= size_) {
            chunk.end = true;
            return;
        }
        // The first record is checked here as RecordCursor checks it; the
        // records after it that are not whole in the chunk start the next.
        if (size_ - next_ < 16)
            throw PastEndError(file_.path(), next_ + 16);
        int64_t length = std::min(kChunkBytes, size_ - next_);
        unsigned char* bytes = chunk.bytes.Room(static_cast<size_t>(length));
        file_.readExact(next_, bytes, static_cast<size_t>(length));
        const int64_t first = 16 + int64_t{ReadLittleEndian32(bytes + 4)};
        if (first > size_ - next_)
            throw PastEndError(file_.path(), next_ + first);
        if (first > length) {
            length = first;
            bytes = chunk.bytes.Room(static_cast<size_t>(length));
            file_.readExact(next_, bytes, static_cast<size_t>(length));
        }
        int64_t at = 0;
        while (length - at >= 16) {
            const int64_t recordLength = 16 + int64_t{ReadLittleEndian32(bytes + at + 4)};
            if (recordLength > length - at)
                break;
            chunk.records.push_back({{next_ + at, sequence_++, bytes + at, recordLength}, std::nullopt});
            at += recordLength;
        }
        next_ += at;
    } catch (...) {
        chunk.records.clear();
        chunk.failure = std::current_exception();
        return;
    }
    // Each key's slot starts loading as its record joins a batch; the batch
    // is looked up once full, so the waits for memory overlap.
    constexpr size_t kBatch = 16;
    size_t waiting[kBatch];
    size_t keyAt[kBatch + 1];
    uint64_t hashes[kBatch];
    size_t count = 0;
    const auto lookUp = [&] {
        for (size_t i = 0; i < count; ++i)
            chunk.records[waiting[i]].inMaster =
                masters_.Find(std::string_view(keys_).substr(keyAt[i], keyAt[i + 1] - keyAt[i]), hashes[i]);
        count = 0;
        keys_.clear();
    };
    for (size_t i = 0; i < chunk.records.size(); ++i) {
        const RecordView& record = chunk.records[i].record;
        if (lookUp_ && BuildRecordKey(record.tag(), record.data(), topics_, key_)) {
            waiting[count] = i;
            keyAt[count] = keys_.size();
            hashes[count] = KeyTable::Hash(key_);
            masters_.Keys().Prefetch(hashes[count]);
            keys_.append(key_);
            keyAt[++count] = keys_.size();
            if (count == kBatch)
                lookUp();
        }
        topics_.Passed(record.tag(), record.data());
    }
    lookUp();
}

}  // namespace qm::cleaning
