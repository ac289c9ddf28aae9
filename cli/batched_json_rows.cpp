#include "cli/batched_json_rows.h"

#include <algorithm>


namespace qm::cli {
namespace {

// The batch's lines, one after the other, in `text` from its start; returns
// their length. `text` grows when the lines need more room than it has.
template <typename Batch>
size_t Format(Batch& batch, RecordJsonWriter& writer) {
    std::string& text = batch.text;
    const std::string_view texts = batch.texts;
    size_t used = 0, at = 0;
    for (size_t i = 0; i < batch.count; ++i) {
        auto& row = batch.rows[i];
        row.fields.id = texts.substr(at, row.idEnd - at);
        row.fields.name = texts.substr(row.idEnd, row.nameEnd - row.idEnd);
        row.fields.label = texts.substr(row.nameEnd, row.labelEnd - row.nameEnd);
        at = row.labelEnd;
        const size_t most = writer.MostBytes(row.fields);
        if (used + most > text.size())
            text.resize(std::max(2 * text.size(), used + most));
        used = static_cast<size_t>(writer.Write(text.data() + used, row.fields) - text.data());
    }
    return used;
}

}  // namespace

BatchedJsonRows::BatchedJsonRows(StandardOutput& out, TextEncoding encoding)
    : out_(out), here_(encoding), there_(encoding), worker_([this] { Work(); }) {
    // Room for the usual lines at once: a text grown step by step takes fresh memory at every step.
    for (Batch& batch : batches_)
        batch.text.resize(kRows * kLineBytes);
}

BatchedJsonRows::~BatchedJsonRows() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    filled_.notify_all();
    worker_.join();
}

void BatchedJsonRows::Add(const RecordRow& row, std::string_view label) {
    Batch& batch = batches_[filling_];
    if (batch.count == 0)
        batch.texts.clear();
    Batch::Row& kept = batch.rows[batch.count];
    kept.fields.offset = row.offset;
    kept.fields.length = row.length;
    kept.fields.sequence = row.sequence;
    kept.fields.tagBytes = row.tagBytes;
    kept.fields.typeIndex = row.typeIndex;
    batch.texts.append(row.id.view());
    kept.idEnd = batch.texts.size();
    batch.texts.append(row.name.view());
    kept.nameEnd = batch.texts.size();
    batch.texts.append(label);
    kept.labelEnd = batch.texts.size();
    if (++batch.count < kRows)
        return;
    Hand(batch);
    filling_ = (filling_ + 1) % kBatches;
    // The next batch is the oldest handed over: it is written before it is filled again.
    if (batches_[filling_].handed)
        Write(batches_[filling_]);
}

void BatchedJsonRows::Finish() {
    if (batches_[filling_].count > 0)
        Hand(batches_[filling_]);
    for (size_t k = 1; k <= kBatches; ++k) {
        Batch& batch = batches_[(filling_ + k) % kBatches];
        if (batch.handed)
            Write(batch);
    }
    out_.Flush();
}

void BatchedJsonRows::Hand(Batch& batch) {
    {
        std::lock_guard lock(mutex_);
        batch.number = handed_++;
        batch.state = State::Filled;
    }
    batch.handed = true;
    filled_.notify_one();
}

void BatchedJsonRows::FormatUnlocked(Batch& batch, RecordJsonWriter& writer, std::unique_lock<std::mutex>& lock) {
    batch.state = State::Formatting;
    lock.unlock();
    batch.used = Format(batch, writer);
    lock.lock();
    batch.state = State::Formatted;
}

void BatchedJsonRows::Write(Batch& batch) {
    std::unique_lock lock(mutex_);
    // While the second thread formats this batch, this thread formats the
    // newest filled one (the second takes the oldest) instead of waiting.
    while (batch.state == State::Formatting) {
        Batch* newest = nullptr;
        for (Batch& other : batches_)
            if (other.state == State::Filled && (newest == nullptr || other.number > newest->number))
                newest = &other;
        if (newest == nullptr)
            break;
        FormatUnlocked(*newest, here_, lock);
    }
    if (batch.state == State::Filled)
        FormatUnlocked(batch, here_, lock);
    else
        formatted_.wait(lock, [&] { return batch.state == State::Formatted; });
    batch.state = State::Empty;
    lock.unlock();
    batch.handed = false;
    batch.count = 0;
    out_.Write(std::string_view(batch.text.data(), batch.used));
}

void BatchedJsonRows::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Batch* oldest = nullptr;
        filled_.wait(lock, [&] {
            for (Batch& batch : batches_)
                if (batch.state == State::Filled && (oldest == nullptr || batch.number < oldest->number))
                    oldest = &batch;
            return stop_ || oldest != nullptr;
        });
        if (stop_)
            return;
        FormatUnlocked(*oldest, there_, lock);
        formatted_.notify_one();
    }
}

}  // namespace qm::cli
