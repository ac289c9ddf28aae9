#pragma once
// A save that leaves some records out, copied while the walk that finds the
// kept records is still going: the walk runs on a second thread and hands
// over each run of kept records once it has passed it, and the copy follows
// it through the file. Memory stays flat: no range is kept once copied.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "fileops/kept_ranges.h"
#include "platform/file.h"

namespace qm {

class KeptRecordsCopy {
public:
    // Starts walking `file` as ScanKeptRanges does; `file` and `leftOut`
    // outlive the object.
    KeptRecordsCopy(const File& file, SequenceRanges leftOut);
    // Waits for the walk's end.
    ~KeptRecordsCopy();
    KeptRecordsCopy(const KeptRecordsCopy&) = delete;
    KeptRecordsCopy& operator=(const KeptRecordsCopy&) = delete;

    // Copies the kept records into `out` from offset 0 as the walk passes
    // them; returns once the walk is done and all it kept is copied. The
    // walk's result says whether it read the whole file: a copy of a damaged
    // one is worth nothing. Throws ReadError or WriteError from the copy.
    void CopyInto(File& out);
    // The walk's result (its ranges empty), once it is done.
    const KeptRanges& Walked();

private:
    void Walk(SequenceRanges leftOut);

    const File& file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ByteRange> passed_;  // handed over, not yet copied
    bool done_ = false;
    KeptRanges walked_;
    std::jthread walker_;  // last: starts once everything above is ready
};

}  // namespace qm
