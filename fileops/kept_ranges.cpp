/*
 * Turns one scan into byte ranges to copy, stepping through the sorted leftOut list alongside the
 * records, so the list is never searched from its start again.
 */
#include "fileops/kept_ranges.h"

namespace qm {

KeptRanges ScanKeptRanges(const File& file, SequenceRanges leftOut) {
    KeptRanges kept;
    size_t next = 0;  // the first range of leftOut that does not end before the current record
    ScanOptions options;
    options.keepText = false;
    options.onRow = [&](const RecordRow& row, std::string_view) {
        // With {2,4} and {7,7} left out, record 5 steps past the first range and is kept.
        while (next < leftOut.size() && leftOut[next].second < row.sequence)
            ++next;
        if (next < leftOut.size() && leftOut[next].first <= row.sequence)
            return;
        if (row.sequence == 0)
            kept.headerKept = row.isHeader();
        ++kept.records;
        // Records {0,100} and {100,50} join into {0,150}.
        if (!kept.ranges.empty() && kept.ranges.back().offset + kept.ranges.back().length == row.offset)
            kept.ranges.back().length += row.length;
        else
            kept.ranges.push_back({row.offset, row.length});
    };
    kept.scan = ScanRecords(file, options);
    return kept;
}

}  // namespace qm
