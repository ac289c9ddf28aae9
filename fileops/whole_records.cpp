#include "fileops/whole_records.h"

#include "document/record_scan.h"
#include "platform/path_text.h"

namespace qm {

void RequireWholeRecords(const File& file) {
    ScanOptions options;
    options.keepText = false;
    options.onRow = [](const RecordRow&) {};
    const ScanResult scan = ScanRecords(file, options);
    if (scan.failed)
        throw NotWholeRecordsError("\"" + PathText(file.path()) + "\" is damaged or not a TES3 plugin or module: " +
                                   "reading stopped at offset " + std::to_string(scan.stopOffset) + " after " +
                                   std::to_string(scan.rowsRead) + " records");
}

}  // namespace qm
