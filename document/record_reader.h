#pragma once
// Subrecord walks inside one record through the document's stream, which
// reads as it goes (a walk over bytes in memory is records/subrecord_walk.h):
// the named lookup and the raw listing.
#include <cstdint>
#include <string>
#include <vector>

#include "document/working_stream.h"

namespace qm {

// Data of the first subrecord from `start` (walking while below `end` and the
// stream's size) whose tag equals `name` ignoring A-Z case; empty when none.
// Every visited subrecord must lie within the stream, else ReadError.
std::string GetSpecificData(WorkingStream& stream, int64_t start, int64_t end, const std::string& name);

struct SubrecordRow {
    Tag tag;
    std::string data;     // raw
    int64_t dataOffset;   // p + 8
    uint32_t length;

    std::string offsetText() const;  // upper-case hex, at least four digits
    std::string lengthText() const;  // upper-case hex, at least two digits
};

std::string HexText(uint64_t value, int minDigits);

struct SubrecordListing {
    std::vector<SubrecordRow> rows;  // the rows read before any error
    bool failed = false;             // a read error stopped the walk
    int64_t stopOffset = 0;          // where the failing read began
    std::string error;
};

// All subrecords of the record at [offset, offset + length).
SubrecordListing ListSubrecords(WorkingStream& stream, int64_t offset, int64_t length);

}  // namespace qm
