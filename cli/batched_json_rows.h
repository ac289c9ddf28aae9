#pragma once
// The rows of list --json formatted on two threads: the rows gather in
// batches; a second thread formats the batches, the scanning thread formats
// one itself when the second falls behind, and the batches are written in
// the order of their rows. Memory is a few batches whatever the file's size.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/record_list_output.h"
#include "cli/standard_output.h"
#include "document/record_row.h"

namespace qm::cli {

class BatchedJsonRows {
public:
    BatchedJsonRows(StandardOutput& out, TextEncoding encoding);
    // Stops the second thread and joins it; rows not yet written are dropped.
    ~BatchedJsonRows();
    BatchedJsonRows(const BatchedJsonRows&) = delete;
    BatchedJsonRows& operator=(const BatchedJsonRows&) = delete;

    void Add(const RecordRow& row, std::string_view label);
    // Formats and writes every row added so far, in order.
    void Finish();

private:
    static constexpr size_t kRows = 1024;
    static constexpr size_t kBatches = 4;
    static constexpr size_t kLineBytes = 320;  // room for a line with short IDs and names
    enum class State { Empty, Filled, Formatting, Formatted };
    struct Batch {
        // The rows' texts lie in `texts`, in the order of the rows: each
        // row holds where its ID, name and label end there.
        struct Row {
            JsonRowFields fields;  // without the texts
            size_t idEnd, nameEnd, labelEnd;
        };
        std::vector<Row> rows = std::vector<Row>(kRows);
        std::string texts;
        size_t count = 0;
        uint64_t number = 0;  // the order of the batch
        std::string text;  // room for the lines; the first `used` bytes hold them
        size_t used = 0;
        State state = State::Empty;  // under the mutex
        bool handed = false;         // the scanning thread's own note: state is not Empty
    };

    void Hand(Batch& batch);  // a filled batch goes to the second thread
    void Write(Batch& batch);  // formats the batch here unless it was, then writes it
    void Work();
    // Takes a filled batch under `lock` and formats it with the lock let go.
    void FormatUnlocked(Batch& batch, RecordJsonWriter& writer, std::unique_lock<std::mutex>& lock);

    StandardOutput& out_;
    RecordJsonWriter here_, there_;  // one formatter per thread
    std::array<Batch, kBatches> batches_;
    size_t filling_ = 0;   // the batch Add fills
    uint64_t handed_ = 0;  // batches handed over so far
    std::mutex mutex_;
    std::condition_variable filled_, formatted_;
    bool stop_ = false;
    std::thread worker_;  // last: starts after the members it uses
};

}  // namespace qm::cli
