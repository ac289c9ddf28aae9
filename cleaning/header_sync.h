#pragma once
// Brings a plugin header in step with its surroundings: each master's
// current file size into the DATA after its MAST, and the number of records
// after the header into HEDR's record count. The game compares the sizes
// with the masters it loads; tools read the count.
#include <cstdint>
#include <optional>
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

// A listed master whose size was left as it was, and why.
struct SizeNotSet {
    std::string master;
    std::string reason;  // "not found", "is the plugin itself", "has no DATA of 8 bytes after its MAST", ...
    bool notFound = false;
};

struct HeaderSync {
    bool hasHeader = false;
    std::vector<SizeChange> sizes;         // the sizes that changed
    bool countChanged = false;
    uint32_t countWas = 0;
    uint32_t countNow = 0;
    std::vector<SizeNotSet> notSet;        // listed masters whose size could not be set
    bool changed() const { return countChanged || !sizes.empty(); }
};

// Writes into `file` in place. Each MAST is matched by name with a master of
// `masters` (checked as MasterIndex checks them, so the sizes are those of the
// files the dirt search compares with): the same name first, else the only
// one that matches without regard to ASCII case. Nothing is written to a file
// without a plugin header (hasHeader is false then). The record count is
// `recordCount` when given (the records the plugin will have when saved,
// which the editor knows from its rows), else the records after the header.
// Throws FileError.
HeaderSync SynchronizeHeader(File& file, const std::vector<MasterFile>& masters,
                             std::optional<int64_t> recordCount = std::nullopt);

}  // namespace qm::cleaning
