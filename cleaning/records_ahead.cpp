#include "cleaning/records_ahead.h"

#include <algorithm>
#include <string>

#include "records/record_key.h"
#include "records/record_header.h"

namespace qm::cleaning {
namespace {

// Large enough that handing a chunk over costs nothing next to reading it,
// small enough that the chunks read ahead take little memory.
constexpr int64_t kChunkBytes = int64_t{2} << 20;
// How far a view reaches past its chunk, so that a record that starts in it
// mostly lies whole in it.
constexpr int64_t kViewReach = int64_t{256} << 10;
// How far ahead of a record the walk of a view asks for the file's lines:
// where each record lies depends on the one before, so the waits for
// memory would follow one another.
constexpr int64_t kPrefetchAhead = int64_t{8} << 10;
constexpr int64_t kLine = 64;

}  // namespace

RecordsAhead::RecordsAhead(const File& file, int64_t size, bool keys, const KeyTable* table,
                           std::function<bool()> spare)
    : file_(file),
      size_(size),
      keys_(keys),
      table_(table),
      spare_(std::move(spare)),
      viewing_(Viewable(file, size)),
      reader_([this] { Read(); }) {}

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
    if (filled_ == released_)
        callerWaited_ = true;
    changed_.wait(lock, [this] { return filled_ > released_; });
    Chunk& chunk = chunks_[released_ % kChunks];
    holding_ = true;
    lock.unlock();
    if (chunk.failure)
        std::rethrow_exception(chunk.failure);
    if (chunk.keysLeft)
        Key(chunk, chunk.topics);
    return chunk.records;
}

void RecordsAhead::Read() {
    for (;;) {
        bool keyHere = true;
        {
            std::unique_lock lock(mutex_);
            const auto free = [this] { return stop_ || filled_ - released_ < kChunks; };
            while (!free()) {
                if (spare_) {
                    lock.unlock();
                    const bool more = spare_();
                    lock.lock();
                    if (more)
                        continue;
                }
                changed_.wait(lock, free);
            }
            if (stop_)
                return;
            // A caller that had to wait for a chunk builds the keys of the
            // next itself, so that the work goes to whichever thread has
            // time for it.
            keyHere = !callerWaited_;
            callerWaited_ = false;
        }
        Chunk& chunk = chunks_[filled_ % kChunks];  // only this thread moves filled_
        Fill(chunk, keyHere);
        {
            const std::lock_guard lock(mutex_);
            ++filled_;
        }
        changed_.notify_all();
        if (chunk.end || chunk.failure)
            return;
    }
}

bool RecordsAhead::LostPages() const {
    return std::any_of(std::begin(chunks_), std::end(chunks_), [](const Chunk& chunk) { return chunk.view.faulted(); });
}

void RecordsAhead::Fill(Chunk& chunk, bool keyHere) {
    const int64_t next = next_;
    const int64_t sequence = sequence_;
    const TopicContext topics = topics_;
    for (;;) {
        chunk.records.clear();
        chunk.keys.clear();
        chunk.keysLeft = false;
        chunk.failure = nullptr;
        chunk.end = false;
        chunk.viewed = false;
        try {
            Walk(chunk);
            if (keys_ && !chunk.end && keyHere) {
                Key(chunk, topics_);
            } else if (keys_ && !chunk.end) {
                // Only the topics are followed here, for the chunks after this one.
                chunk.keysLeft = true;
                chunk.topics = topics_;
                for (const RecordAhead& ahead : chunk.records)
                    topics_.Passed(ahead.record.tag(), ahead.record.data());
            }
        } catch (...) {
            chunk.records.clear();
            chunk.failure = std::current_exception();
        }
        if (!chunk.viewed || !chunk.view.faulted())
            return;
        // What the view showed there was zeros: the chunk again, read,
        // which tells what happened to the file.
        viewing_ = false;
        next_ = next;
        sequence_ = sequence;
        topics_ = topics;
    }
}

const unsigned char* RecordsAhead::View(Chunk& chunk, int64_t& length) {
    if (!viewing_)
        return nullptr;
    const int64_t start = MappedView::StartBefore(next_);
    const int64_t end = std::min(size_, next_ + kChunkBytes + kViewReach);
    if (!chunk.view.view(file_, start, static_cast<size_t>(end - start))) {
        viewing_ = false;
        return nullptr;
    }
    chunk.viewed = true;
    length = end - next_;
    return chunk.view.data() + (next_ - start);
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
    const auto read = [&](int64_t length) {
        chunk.viewed = false;
        unsigned char* bytes = chunk.bytes.Room(static_cast<size_t>(length));
        file_.readExact(next_, bytes, static_cast<size_t>(length));
        return bytes;
    };
    int64_t length = 0;
    const unsigned char* bytes = View(chunk, length);
    if (!bytes) {
        length = std::min(kChunkBytes, size_ - next_);
        bytes = read(length);
    }
    const int64_t first = RecordLength(bytes);
    if (first > size_ - next_)
        throw PastEndError(file_.path(), next_ + first);
    if (first > length) {
        length = first;
        bytes = read(length);
    }
    int64_t at = 0;
    int64_t asked = 0;  // the lines of a view asked for so far
    while (length - at >= 16) {
        if (chunk.viewed)
            for (const int64_t until = std::min(length, at + kPrefetchAhead); asked < until; asked += kLine)
                __builtin_prefetch(bytes + asked);
        const int64_t recordLength = RecordLength(bytes + at);
        if (recordLength > length - at)
            break;
        chunk.records.emplace_back().record = RecordView{next_ + at, sequence_++, bytes + at, recordLength};
        at += recordLength;
    }
    next_ += at;
}

void RecordsAhead::Key(Chunk& chunk, TopicContext& topics) const {
    // The keys go into one buffer, viewed once it stops moving.
    std::vector<size_t> keyAt;
    keyAt.reserve(chunk.records.size() + 1);
    for (RecordAhead& ahead : chunk.records) {
        const RecordView& record = ahead.record;
        keyAt.push_back(chunk.keys.size());
        if (AppendRecordKey(record.tag(), record.data(), topics, chunk.keys)) {
            ahead.keyed = true;
            if (table_) {
                ahead.hash = KeyTable::Hash(std::string_view(chunk.keys).substr(keyAt.back()));
                table_->Prefetch(ahead.hash);
            }
        }
        topics.Passed(record.tag(), record.data());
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
