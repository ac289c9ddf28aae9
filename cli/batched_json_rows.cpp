#include "cli/batched_json_rows.h"


namespace qm::cli {
namespace {

void Format(std::string& text, RecordJsonWriter& writer, const std::vector<RecordRow>& rows,
            const std::vector<std::string>& labels, size_t count) {
    text.clear();
    for (size_t i = 0; i < count; ++i)
        writer.Append(text, rows[i], labels[i]);
}

}  // namespace

BatchedJsonRows::BatchedJsonRows(StandardOutput& out, TextEncoding encoding)
    : out_(out), here_(encoding), there_(encoding), worker_([this] { Work(); }) {
    // Room for the usual lines at once: a text grown step by step takes fresh memory at every step.
    for (Batch& batch : batches_)
        batch.text.reserve(kRows * kLineBytes);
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
    batch.rows[batch.count] = row;
    batch.labels[batch.count].assign(label);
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

void BatchedJsonRows::Write(Batch& batch) {
    std::unique_lock lock(mutex_);
    if (batch.state == State::Filled) {
        batch.state = State::Formatting;
        lock.unlock();
        Format(batch.text, here_, batch.rows, batch.labels, batch.count);
        lock.lock();
    } else {
        formatted_.wait(lock, [&] { return batch.state == State::Formatted; });
    }
    batch.state = State::Empty;
    lock.unlock();
    batch.handed = false;
    batch.count = 0;
    out_.Write(batch.text);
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
        oldest->state = State::Formatting;
        lock.unlock();
        Format(oldest->text, there_, oldest->rows, oldest->labels, oldest->count);
        lock.lock();
        oldest->state = State::Formatted;
        formatted_.notify_one();
    }
}

}  // namespace qm::cli
