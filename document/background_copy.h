#pragma once
// A file copy that runs on a second thread and tells how far it got, so the
// record scan can read each block of the working copy as soon as it lands.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/file.h"

namespace qm {

class BackgroundCopy {
public:
    // Starts copying the first `size` bytes of `from` to the same offsets of `to`.
    BackgroundCopy(const File& from, File& to, int64_t size);
    ~BackgroundCopy();
    BackgroundCopy(const BackgroundCopy&) = delete;
    BackgroundCopy& operator=(const BackgroundCopy&) = delete;

    // Blocks until the bytes before `end` are copied; throws ReadError when
    // the copy failed before getting there.
    void WaitFor(int64_t end);
    // Waits for the whole copy; rethrows its error.
    void Finish();

private:
    void run(const File& from, File& to);

    int64_t size_;
    std::mutex mutex_;
    std::condition_variable progress_;
    int64_t copied_ = 0;
    bool ended_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace qm
