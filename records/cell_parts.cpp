/*
 * Cuts a cell's data into parts in one pass over its subrecords, and finds a file's masters in
 * another list of files. The pass keeps two flags, whether a reference is open and whether it has
 * been placed; with the tag they decide if a subrecord opens a part or extends the last one.
 */
#include "records/cell_parts.h"

#include <algorithm>

#include "records/ascii_case.h"
#include "records/little_endian.h"
#include "records/subrecord_walk.h"

namespace qm::records {
namespace {

CellPart Part(CellPartKind kind, size_t begin, std::string_view tag) {
    CellPart part;
    part.kind = kind;
    part.begin = begin;
    // `tag` must fit the array's four bytes; after a shorter one the rest stay zero.
    std::copy(tag.begin(), tag.end(), part.tag.begin());
    return part;
}

}  // namespace

std::vector<CellPart> SplitCell(std::string_view data) {
    std::vector<CellPart> parts;
    constexpr size_t kSmallestPart = 12;  // a subrecord's header and a few bytes
    parts.reserve(std::min<size_t>(data.size() / kSmallestPart + 1, 64));
    bool inReference = false;
    bool placed = false;  // the reference being read has its DATA (or DELE): a NAM0 after it is the cell's
    SubrecordWalk walk(data);
    SubrecordView sub;
    while (walk.Next(sub)) {
        const std::string_view tag = sub.tag;
        const size_t p = sub.offset;
        const size_t size = sub.data.size();
        const size_t end = walk.Position();
        // Taken anew for each subrecord, since a push_back may move the parts in memory.
        CellPart* current = inReference ? &parts.back() : nullptr;
        if (tag == "NAM0" && current && !placed) {
            // Inside a reference the game skips it and reads the reference on.
            current->holdsCounter = true;
        } else if (tag == "NAM0") {
            CellPart counter = Part(CellPartKind::Counter, p, tag);
            counter.end = end;
            counter.counter = size >= 4 ? ReadLittleEndian32(sub.data.data()) : 0;
            parts.push_back(counter);
            inReference = false;
        } else if (tag == "MVRF" || (tag == "FRMR" && !(current && current->moved && !current->hasNumber))) {
            // An FRMR comes here unless the open part began at MVRF and has no number yet; that
            // one falls through and numbers the same part.
            parts.push_back(Part(CellPartKind::Reference, p, tag));
            parts.back().moved = tag == "MVRF";
            current = &parts.back();
            inReference = true;
            placed = false;
        } else if (!current) {
            parts.push_back(Part(CellPartKind::Head, p, tag));
            current = &parts.back();
        }
        if (inReference) {
            if (tag == "FRMR" && size >= 4 && !current->hasNumber) {
                current->hasNumber = true;
                current->frmr = ReadLittleEndian32(sub.data.data());
                // The value is little-endian, so its top byte comes last: for an FRMR at offset
                // 100 it lies at 111, after the 8-byte header.
                current->masterByteAt = p + kSubrecordHeaderSize + 3;
            } else if (tag == "DELE") {
                current->deleted = true;
                placed = true;
            } else if (tag == "DATA") {
                placed = true;
            }
        }
        parts.back().end = end;
    }
    if (!walk.AtEnd()) {
        CellPart rest = Part(CellPartKind::Head, walk.Position(), "\0\0\0\0");
        rest.end = data.size();
        parts.push_back(rest);
    }
    return parts;
}

std::vector<int> MasterPositions(const std::vector<std::string>& fileMasters, const std::vector<std::string>& files) {
    std::vector<int> positions;
    positions.reserve(fileMasters.size());
    for (const std::string& name : fileMasters) {
        int found = kElsewhere;
        for (size_t i = 0; i < files.size(); ++i)
            if (EqualIgnoringAsciiCase(name, files[i])) {
                found = static_cast<int>(i);
                break;
            }
        // One entry per master, found or not, so that top byte N reads its file at positions[N -
        // 1].
        positions.push_back(found);
    }
    return positions;
}

}  // namespace qm::records
