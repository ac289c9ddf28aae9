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

RecordsAhead::RecordsAhead(const File& file, int64_t size, bool keys, const KeyTable* table)
    : file_(file), size_(size), keys_(keys), table_(table), reader_([this] { Read(); }) {}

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
    chunk.keys.clear();
    chunk.failure = nullptr;
    chunk.end = false;
    try {
        Walk(chunk);
        if (keys_ && !chunk.end)
            Key(chunk);
    } catch (...) {
        chunk.records.clear();
        chunk.failure = std::current_exception();
    }
}

void RecordsAhead::Walk(Chunk& chunk) {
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
        chunk.records.emplace_back().record = RecordView{next_ + at, sequence_++, bytes + at, recordLength};
        at += recordLength;
    }
    next_ += at;
}

void RecordsAhead::Key(Chunk& chunk) {
    // The keys go into one buffer, viewed once it stops moving.
    std::vector<size_t> keyAt;
    keyAt.reserve(chunk.records.size() + 1);
    for (RecordAhead& ahead : chunk.records) {
        const RecordView& record = ahead.record;
        keyAt.push_back(chunk.keys.size());
        if (BuildRecordKey(record.tag(), record.data(), topics_, key_)) {
            ahead.keyed = true;
            ahead.hash = KeyTable::Hash(key_);
            if (table_)
                table_->Prefetch(ahead.hash);
            chunk.keys.append(key_);
        }
        topics_.Passed(record.tag(), record.data());
    }
    keyAt.push_back(chunk.keys.size());
    for (size_t i = 0; i < chunk.records.size(); ++i) {
        RecordAhead& ahead = chunk.records[i];
        if (ahead.keyed)
            ahead.key = std::string_view(chunk.keys).substr(keyAt[i], keyAt[i + 1] - keyAt[i]);
    }
    if (!table_)
        return;
    // Each key's slot started loading as its key was built, so the waits
    // for memory overlap.
    for (RecordAhead& ahead : chunk.records)
        if (ahead.keyed)
            ahead.inMaster = table_->Find(ahead.key, ahead.hash);
}

}  // namespace qm::cleaning
