#pragma once
// The record scan: one pass over a file that yields the record rows.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/record_row.h"
#include "platform/file.h"

namespace qm {

struct ScanResult {
    std::vector<RecordRow> rows;  // the rows completed before any error
    bool failed = false;          // a read error stopped the scan
    int64_t stopOffset = 0;       // offset of the record where reading stopped
    int64_t rowsRead = 0;         // rows completed, also those handed to a callback
    std::string error;
    // Readable labels (see RecordLabel) of the rows that have one, by
    // sequence number: exterior cells, landscapes, path grids, and the
    // topic of each response (INFO) that follows a DIAL. Raw.
    std::unordered_map<int64_t, std::string> labels;
};

// Walks the records from offset 0 to the end of the file. Reads in large
// blocks and copies only the data that the rows keep.
ScanResult ScanRecords(const File& file);

struct ScanOptions {
    bool keepText = true;  // copy the ID and name into the rows, and find the labels
    // When set, each completed row goes here, with its label (empty for
    // most), instead of into the result.
    std::function<void(const RecordRow&, std::string_view label)> onRow;
    // Bytes to scan from the start; the file's size when negative.
    int64_t size = -1;
    // Called before the bytes up to `end` are read, while the file is still being written.
    std::function<void(int64_t end)> beforeRead;
};
ScanResult ScanRecords(const File& file, const ScanOptions& options);

}  // namespace qm
