#pragma once
// Work shared out over a few threads, the calling one among them: each task
// goes to the next free worker, in order of its number. The setup's index and
// its comparisons run on as many threads as the process may use
// (platform/usable_cpus.h).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace qm::setup {

// Runs task(worker, i) for i in [0, tasks) on up to `threads` threads; worker
// is 0 for the calling thread. A task that throws stops the tasks not yet
// begun, and the first exception is thrown here once every thread is done.
template <typename Task>
void OnThreads(unsigned threads, size_t tasks, const Task& task) {
    std::atomic<size_t> next{0};
    std::mutex failing;
    std::exception_ptr failure;
    const auto work = [&](unsigned worker) {
        try {
            for (size_t i; (i = next.fetch_add(1)) < tasks;)
                task(worker, i);
        } catch (...) {
            next.store(tasks);
            const std::lock_guard lock(failing);
            if (!failure)
                failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < std::min<size_t>(threads, tasks); ++t)
            helpers.emplace_back(work, t);
        work(0);
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace qm::setup
