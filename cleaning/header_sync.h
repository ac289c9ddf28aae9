#pragma once
// Brings a plugin header in step with its surroundings: each found master's
// current file size into the DATA after its MAST, and the number of records
// after the header into HEDR's record count. The game compares the sizes
// with the masters it loads; tools read the count.
#include <cstdint>
#include <string>
#include <vector>

#include "cleaning/master_files.h"
#include "platform/file.h"

namespace qm::cleaning {

struct SizeChange {
    std::string master;
    uint64_t was = 0;
    uint64_t now = 0;
};

struct HeaderSync {
    bool hasHeader = false;
    std::vector<SizeChange> sizes;         // the sizes that changed
    bool countChanged = false;
    uint32_t countWas = 0;
    uint32_t countNow = 0;
    std::vector<std::string> missing;      // listed masters that were not found
    bool changed() const { return countChanged || !sizes.empty(); }
};

// Writes into `file` in place. Each MAST is matched by name, ignoring ASCII
// case, with a found entry of `masters`. Nothing is written to a file without
// a plugin header (hasHeader is false then). Throws FileError.
HeaderSync SynchronizeHeader(File& file, const std::vector<MasterFile>& masters);

}  // namespace qm::cleaning
