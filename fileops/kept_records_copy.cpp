/*
 * Runs the scan on a second thread and the copy on the caller's. Walk queues ranges in passed_
 * under mutex_ and signals changed_; CopyInto drains them in batches until done_ is set, which
 * Walked also waits for.
 */
#include "fileops/kept_records_copy.h"

#include "fileops/record_writer.h"

namespace qm {

KeptRecordsCopy::KeptRecordsCopy(const File& file, SequenceRanges leftOut)
    : file_(file), walker_([this, leftOut] { Walk(leftOut); }) {}

KeptRecordsCopy::~KeptRecordsCopy() = default;  // the walker joins

void KeptRecordsCopy::Walk(SequenceRanges leftOut) {
    KeptRanges walked;
    try {
        walked = ScanKeptRanges(file_, leftOut, [this](const ByteRange& range) {
            {
                const std::lock_guard lock(mutex_);
                passed_.push_back(range);
            }
            changed_.notify_one();
        });
    } catch (const std::exception& e) {
        // Out of memory, say: told as the walk's failure.
        walked.scan.failed = true;
        walked.scan.error = e.what();
    }
    {
        const std::lock_guard lock(mutex_);
        // Result and flag change under one lock, so whoever sees done_ set also sees the finished
        // result.
        walked_ = std::move(walked);
        done_ = true;
    }
    changed_.notify_all();
}

void KeptRecordsCopy::CopyInto(File& out) {
    int64_t at = 0;
    std::vector<ByteRange> taken;
    for (;;) {
        bool last = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return done_ || !passed_.empty(); });
            taken.swap(passed_);
            // Read under the same lock as the swap: nothing is queued after done_ is set, so this
            // batch is the last.
            last = done_;
        }
        at += WriteRanges(file_, taken, out, at);
        taken.clear();
        if (last)
            return;
    }
}

const KeptRanges& KeptRecordsCopy::Walked() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    // The reference may outlive the lock because the walker no longer writes walked_ once done_ is
    // set.
    return walked_;
}

}  // namespace qm
