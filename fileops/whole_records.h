#pragma once
// The check that a file to be appended to a plugin holds nothing but whole
// records: appended bytes are never parsed again before they are saved, so a
// damaged file, a text file or another game's plugin must not get in.
#include "document/record_scan.h"
#include "platform/file.h"

namespace qm {

// A file that does not read to its end as whole records.
class NotWholeRecordsError : public FileError {
public:
    using FileError::FileError;
};

// Walks `file` to its end as whole records, keeping no rows: the result says
// whether and where reading stopped. With `size`, walks that many bytes: a
// command that reads a file in several passes takes its size from one look.
ScanResult ScanToEnd(const File& file, int64_t size = -1);

// Scans `file` to its end. Throws NotWholeRecordsError naming the file and the
// offset where reading stopped, or ReadError when the file cannot be read.
// Returns the number of records.
int64_t RequireWholeRecords(const File& file);

}  // namespace qm
