#pragma once
// The three forms of the record list: the aligned table, one JSON object per
// row, and the count per tag.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/json_text.h"
#include "cli/standard_output.h"
#include "document/record_row.h"
#include "document/text_encoding.h"

namespace qm::cli {

// Texts decoded with `encoding`; IDs and names cut so that a line fits
// `lineWidth` characters (SIZE_MAX: never cut). A row with a label (by
// sequence number, see RecordLabel) shows it in the ID column (see ShownId).
void WriteRecordTable(std::span<const RecordRow> rows, const std::unordered_map<int64_t, std::string>& labels,
                      StandardOutput& out, TextEncoding encoding, size_t lineWidth);
// One JSON object per row, one row at a time as the scan finds it, so no row
// is kept: "id" and "name" as text decoded with `encoding`, "id_raw" and
// "name_raw" (like "type" and "tag") as the whole raw bytes; then "label"
// as text for the rows that have one.
class RecordJsonWriter {
public:
    explicit RecordJsonWriter(TextEncoding encoding) : encoding_(encoding) {}
    // Appends the row's line to `text`.
    void Append(std::string& text, const RecordRow& row, std::string_view label = {});

private:
    TextEncoding encoding_;
    JsonLine line_;
};
// Records per tag, in order of first appearance. Counts by the tag bytes
// alone: no text is built for rows that are only counted.
class TagCounts {
public:
    void Count(const RecordRow& row);
    // One line per tag with its type and count, then the total.
    void Write(StandardOutput& out, TextEncoding encoding) const;

private:
    struct Entry {
        uint32_t tag;    // the four bytes as one number: one compare per row
        RecordRow first;  // the row that brought the tag, for its tag and type
        int64_t count;
    };
    std::vector<Entry> entries_;
    size_t last_ = 0;  // records of one tag often come in runs
    int64_t total_ = 0;
};

}  // namespace qm::cli
