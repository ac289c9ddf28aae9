#pragma once
// A decoded record as a flat list of named values, each with its path: what
// comparisons match field by field, and what a field view lists.
//
// Paths join the JSON names: "data.chop_min", "inventory[2].id",
// "ai_packages[0].location". An array of numbers is one entry (a colour, a
// grid, a position); an array of groups one entry per member of each
// ("points[3].location"). A cell's references are
// keyed by their identity, master index and number: "references[0:1234].id"
// (a second reference of that identity: "references[0:1234#2]").
// A single part that a record holds twice gets "#2" on its second copy
// ("id#2"). Raw bytes are listed under the subrecord's tag: "XXXX" for a
// subrecord nothing knows, "data.(rest)" for bytes after the known fields,
// "(trailing)" for bytes after the last whole subrecord.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/decoded_record.h"

namespace qm::records {

struct FieldEntry {
    std::string path;
    std::string label;                  // "Chop min"; for a tagged value its part's ("Value", "Quest state")
    const FieldSpec* spec = nullptr;    // the field, or the named part of a word; null for raw bytes
    const FieldValue* value = nullptr;  // null for raw bytes; an array: its first element
    uint32_t elements = 1;              // an array: its elements, which follow `value`
    std::string_view raw;               // raw bytes: the bytes
    std::string_view variant;           // the kind its subrecord gives ("Float", "Finished"), if any
    int subrecord = -1;                 // index into the record's subrecords; -1 for the header's flags
    uint32_t offset = 0;                // bytes in the record's data (the header's flags: in the header, 12)
    uint32_t size = 0;
};

// The header's flags first ("flags"), then every value in the order of the
// record's parts. The entries point into `record`.
std::vector<FieldEntry> ListFields(const DecodedRecord& record);

// The path ListFields gives `value`, a value of the record's subrecord
// `subrecord` (its first entry of that value, for a word listed by parts),
// found without listing the rest; empty when no entry is that value (an
// array's later element).
std::string FieldPathOf(const DecodedRecord& record, uint32_t subrecord, const FieldValue& value);

// True when both hold the same stored bits (for a word's part, the part's;
// for an array, all its elements').
bool SameValue(const FieldEntry& a, const FieldEntry& b);

// The identity of a cell reference part, "master:number" from its FRMR
// ("0:1234"); empty when it has none.
std::string ReferenceKey(const DecodedRecord& record, const DecodedPart& part);

}  // namespace qm::records
