#pragma once
// One row of the record index: a record's display fields and where its
// bytes lie in the working stream.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/raw_text.h"
#include "document/record_types.h"

namespace qm {

// Field indices as the row comparison and the list's columns use them.
enum RecordField : int {
    kFieldCaption = -1,  // "Type"
    kFieldId = 0,        // "ID"
    kFieldName = 1,      // "Name"
    kFieldOffset = 2,
    kFieldLength = 3,
    kFieldSequence = 4,
    kFieldTag = 5,
};

struct RecordRow {
    RawText id;    // SCHD data for "SCPT", else NAME data
    RawText name;  // FNAM data
    int64_t offset = 0;
    int64_t length = 0;  // 16 + size
    int64_t sequence = 0;
    std::array<char, 4> tagBytes{};
    uint8_t typeIndex = kUnknownType;
    bool marked = false;
    // A note a command attached to the row, such as why it was marked dirty:
    // 1 + an index into that command's texts, 0 for none. Lives in padding.
    uint16_t note = 0;

    std::string_view tag() const { return {tagBytes.data(), tagBytes.size()}; }
    // A plugin header record ("TES3"): saved with every plugin, never marked.
    bool isHeader() const { return tag() == "TES3"; }
    // The caption: the display type of the tag.
    std::string_view type() const {
        return typeIndex == kUnknownType ? tag() : TypeName(typeIndex);
    }
    // Field k as the list shows it (decimal text for the numbers).
    std::string field(int k) const;
};

// Byte-wise comparison of raw strings by unsigned value, prefix first.
int CompareRaw(std::string_view a, std::string_view b);

// The order of two rows by field k: -1, 0 or 1. rowCount < 2 always gives 0.
int CompareRows(const RecordRow& a, const RecordRow& b, int k, size_t rowCount);

// Sorts by field k; equal rows keep their order.
void SortRows(std::vector<RecordRow>& rows, int k, bool ascending);

// Removes every marked row, keeping the others' order.
void DeleteMarkedRows(std::vector<RecordRow>& rows);

// The display text of a raw string: up to its first NUL.
std::string_view DisplayText(std::string_view raw);

}  // namespace qm
