/*
 * Checks a file by scanning it to its end and discarding the rows. RequireWholeRecords turns a
 * failed scan into an exception and otherwise returns the scan's row count.
 */
#include "fileops/whole_records.h"

#include "platform/path_text.h"

namespace qm {

ScanResult ScanToEnd(const File& file, int64_t size) {
    ScanOptions options;
    options.keepText = false;
    // The callback drops each row, as only the scan's totals and stop offset matter here.
    options.onRow = [](const RecordRow&, std::string_view) {};
    options.size = size;
    return ScanRecords(file, options);
}

int64_t RequireWholeRecords(const File& file) {
    const ScanResult scan = ScanToEnd(file);
    if (scan.failed)
        throw NotWholeRecordsError("\"" + PathText(file.path()) + "\" is damaged or not a TES3 plugin or module: " +
                                   "reading stopped at offset " + std::to_string(scan.stopOffset) + " after " +
                                   std::to_string(scan.rowsRead) + " records");
    return scan.rowsRead;
}

}  // namespace qm
