#pragma once
// What the cleaning commands tell the user, in the same words in the
// editor and on the command line.
#include <cstdint>
#include <string>
#include <vector>

#include "cleaning/dirty_records.h"
#include "cleaning/header_sync.h"

namespace qm::cleaning {

// 1234567 as "1,234,567".
std::string GroupedNumber(int64_t value);

// "Marked 1,234 records: 1,200 identical to a master, 30 evil GMSTs, 4 junk
// cells", or "No dirty records found"; then the cells marked for review
// that keep something of their own, then the missing masters, if any.
std::string MarkedMessage(const DirtCounts& counts, const std::vector<MasterFile>& masters);

// What a clean left out: "Removed 130 dirty records and 2,171 references
// in 37 cells", or "No dirty records found".
std::string RemovedMessage(const DirtCounts& counts);

// "130 dirty records and 2,171 references in 37 cells".
std::string DirtSummary(const DirtCounts& counts);

// The changes a header synchronization made, one per line, and the masters
// it could not find.
std::string SyncMessage(const HeaderSync& sync);

// After a merge's message: "\nB.esp needs masters that A.esp does not list:
// X.esm, Y.esm; its references to them will not load", or "" when none.
std::string MergeMastersNote(const std::string& primaryName, const std::string& secondaryName,
                             const std::vector<std::string>& notListed);

// A dirty record's reason for a person: "identical to Morrowind.esm",
// "evil GMST", "junk cell (as in Morrowind.esm)", "12 of 40 references
// repeat Morrowind.esm".
std::string ReasonText(const DirtyRecord& record, const std::vector<MasterFile>& masters);

}  // namespace qm::cleaning
