/*
 * Turns one scan of the file into byte ranges, collected in the result or handed to a callback, by
 * moving a cursor through the left-out ranges as rows arrive.
 */
#include "fileops/kept_ranges.h"

namespace qm {

namespace {

constexpr int64_t kLongestPassed = int64_t{8} << 20;

}  // namespace

KeptRanges ScanKeptRanges(const File& file, SequenceRanges leftOut, const std::function<void(const ByteRange&)>& passed) {
    KeptRanges kept;
    size_t next = 0;  // the first range of leftOut that does not end before the current record
    ByteRange open{0, -1};  // the range the walk is in, when ranges are passed on
    ScanOptions options;
    options.keepText = false;
    options.onRow = [&](const RecordRow& row, std::string_view) {
        // The cursor never goes back, so rows must arrive in ascending sequence: with leftOut
        // {2,4},{7,7}, row 5 moves it to {7,7} and is kept.
        while (next < leftOut.size() && leftOut[next].second < row.sequence)
            ++next;
        if (next < leftOut.size() && leftOut[next].first <= row.sequence)
            return;
        if (row.sequence == 0)
            kept.headerKept = row.isHeader();
        ++kept.records;
        if (passed) {
            if (open.length >= 0 && open.offset + open.length == row.offset && open.length < kLongestPassed) {
                open.length += row.length;
                return;
            }
            // The initial length of -1 means no record has been kept yet, so nothing is handed
            // over.
            if (open.length >= 0)
                passed(open);
            open = {row.offset, row.length};
            return;
        }
        if (!kept.ranges.empty() && kept.ranges.back().offset + kept.ranges.back().length == row.offset)
            kept.ranges.back().length += row.length;
        else
            kept.ranges.push_back({row.offset, row.length});
    };
    kept.scan = ScanRecords(file, options);
    // No later record pushes out the last range, so it is handed over here.
    if (passed && open.length >= 0)
        passed(open);
    return kept;
}

}  // namespace qm
