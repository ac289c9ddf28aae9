#pragma once
// Output of many rows formatted on two threads and written in order: the
// rows go in blocks, the calling thread formats the even blocks and one
// helper thread the odd ones, at most two ahead, each into a buffer of its
// own that it keeps, so that no block waits for a thread to start. A process
// that may run on one CPU only formats every block itself.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "cli/standard_output.h"
#include "platform/usable_cpus.h"

namespace qm::cli {

// format(scratch, begin, end, table) formats rows [begin, end) and returns
// their text, which may lie in `scratch` (each thread's own, kept from block
// to block: a format may keep it at its largest size and write into it);
// each thread has its own copy of `table` too. What format throws on either
// thread, and what writing throws, ends the output there.
template <typename Table, typename Format>
void WriteInBlocks(StandardOutput& out, size_t rows, const Table& table, const Format& format) {
    constexpr size_t kBlockRows = 4096;
    const size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    if (blocks == 0)
        return;
    const auto rowsOf = [&](size_t block, size_t& begin, size_t& end) {
        begin = block * kBlockRows;
        end = std::min(rows, begin + kBlockRows);
    };
    if (blocks == 1 || UsableCpuCount() < 2) {
        // One block, or one CPU to run on: a helper would only take turns with this thread.
        Table own = table;
        std::string scratch;
        for (size_t block = 0; block < blocks; ++block) {
            size_t begin = 0, end = 0;
            rowsOf(block, begin, end);
            out.Write(format(scratch, begin, end, own));
        }
        return;
    }

    // The helper's blocks: 1, 3, 5, ... into its two buffers by turns.
    std::string helperScratch[2];
    std::string_view helperText[2];
    std::mutex mutex;
    std::condition_variable changed;
    size_t helperDone = 0;   // helper blocks formatted, ever
    size_t helperTaken = 0;  // helper blocks written, ever
    bool stop = false;
    std::exception_ptr failure;
    std::jthread helper([&] {
        Table own = table;
        for (size_t k = 0, block = 1; block < blocks; ++k, block += 2) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || helperDone - helperTaken < 2; });
                if (stop)
                    return;
            }
            size_t begin = 0, end = 0;
            rowsOf(block, begin, end);
            try {
                helperText[k % 2] = format(helperScratch[k % 2], begin, end, own);
            } catch (...) {
                const std::lock_guard lock(mutex);
                failure = std::current_exception();
                stop = true;
                changed.notify_all();
                return;
            }
            const std::lock_guard lock(mutex);
            ++helperDone;
            changed.notify_all();
        }
    });
    const auto stopHelper = [&] {
        const std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    };
    try {
        Table own = table;
        std::string scratch;
        for (size_t k = 0, block = 0; block < blocks; ++k, block += 2) {
            size_t begin = 0, end = 0;
            rowsOf(block, begin, end);
            out.Write(format(scratch, begin, end, own));
            if (block + 1 >= blocks)
                break;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return failure || helperDone > k; });
                if (failure)
                    std::rethrow_exception(failure);
            }
            out.Write(helperText[k % 2]);
            const std::lock_guard lock(mutex);
            ++helperTaken;
            changed.notify_all();
        }
    } catch (...) {
        stopHelper();
        throw;
    }
}

}  // namespace qm::cli
