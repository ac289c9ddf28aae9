/*
 * Copies a file on a second thread in steps and publishes the offset reached under a mutex, so
 * that a reader can follow close behind. WaitFor blocks on that offset, and Finish joins the
 * thread and passes on its error.
 */
#include "document/background_copy.h"

#include <algorithm>

namespace qm {
namespace {

constexpr int64_t kStepBytes = int64_t{4} << 20;

}  // namespace

// The thread uses both files by reference, so they must outlive it. thread_ is declared last, so
// the other members exist before run starts.
BackgroundCopy::BackgroundCopy(const File& from, File& to, int64_t size)
    : size_(size), thread_([this, &from, &to] { run(from, to); }) {}

BackgroundCopy::~BackgroundCopy() {
    if (thread_.joinable())
        thread_.join();
}

void BackgroundCopy::run(const File& from, File& to) {
    try {
        for (int64_t offset = 0; offset < size_;) {
            const int64_t step = std::min(kStepBytes, size_ - offset);
            CopyBytesInKernel(from, offset, to, offset, step);
            offset += step;
            std::lock_guard lock(mutex_);
            copied_ = offset;
            progress_.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        error_ = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    progress_.notify_all();
}

void BackgroundCopy::WaitFor(int64_t end) {
    std::unique_lock lock(mutex_);
    // ended_ also wakes a waiter whose bytes will not come after a failed copy.
    progress_.wait(lock, [&] { return copied_ >= std::min(end, size_) || ended_; });
    if (copied_ < std::min(end, size_))
        throw ReadError("Stream read error: the copy stopped at offset " + std::to_string(copied_));
}

void BackgroundCopy::Finish() {
    if (thread_.joinable())
        thread_.join();
    if (error_)
        std::rethrow_exception(error_);
}

}  // namespace qm
