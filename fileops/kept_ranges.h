#pragma once
// A save that leaves some records out, found in one walk over the file: the
// byte ranges to copy come straight from the walk, with no row kept per
// record, so memory stays flat however large the file.
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "document/record_scan.h"
#include "fileops/record_writer.h"
#include "platform/file.h"

namespace qm {

// Sequence numbers, as sorted, disjoint, inclusive ranges.
using SequenceRanges = std::span<const std::pair<int64_t, int64_t>>;

struct KeptRanges {
    ScanResult scan;                // no rows; whether and where reading stopped, as ScanToEnd says
    std::vector<ByteRange> ranges;  // the kept records in file order, neighbours joined
    int64_t records = 0;            // the number of kept records
    bool headerKept = false;        // the first record is kept and is a plugin header record ("TES3")
};

// Walks `file` to its end as ScanToEnd does, keeping the byte ranges of every
// record whose sequence number `leftOut` does not list. The ranges are those
// RangesOfRows gives for the rows that stay. With `passed`, each range goes
// there instead, once the walk has left it behind, a long one in parts of at
// most 8 MB that follow each other.
KeptRanges ScanKeptRanges(const File& file, SequenceRanges leftOut,
                          const std::function<void(const ByteRange&)>& passed = {});

}  // namespace qm
