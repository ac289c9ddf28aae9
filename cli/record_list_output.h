#pragma once
// The three forms of the record list: the aligned table, one JSON object per
// row, and the count per tag.
#include <array>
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
// The fields of a row that its JSON line shows, the texts raw.
struct JsonRowFields {
    std::string_view id, name, label;
    int64_t offset = 0, length = 0, sequence = 0;
    std::array<char, 4> tagBytes{};
    uint8_t typeIndex = kUnknownType;
};
// One JSON object per row, on one line: "id" and "name" as text decoded
// with `encoding`, "id_raw" and "name_raw" (like "type" and "tag") as the
// whole raw bytes; then "label" as text for the rows that have one. The
// line is written in place, the parts that only depend on the tag made once.
class RecordJsonWriter {
public:
    explicit RecordJsonWriter(TextEncoding encoding) : encoding_(encoding) {}
    // The most bytes the row's line can take.
    size_t MostBytes(const JsonRowFields& row);
    // Writes the row's line at `to`, which has room for MostBytes; returns its end.
    char* Write(char* to, const JsonRowFields& row);

private:
    // The start of a line up to the ID's value, and the tag's field, for one
    // tag: rows of a few tags make most of a file, and these parts are the
    // same for all rows of a tag.
    struct TagParts {
        uint32_t tag = 0;
        bool set = false;
        std::string start;  // {"type":"...","id":
        std::string tagField;  // ,"tag":"..."
    };
    const TagParts& PartsOf(const JsonRowFields& row);

    TextEncoding encoding_;
    static constexpr int kPartBits = 6;
    std::array<TagParts, size_t{1} << kPartBits> parts_{};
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
    // Where each tag's entry is, by the tag's hash: records of a few tags
    // often alternate. 0 for none, else 1 + the entry's index.
    static constexpr int kPlaceBits = 8;
    std::array<uint32_t, size_t{1} << kPlaceBits> places_{};
    int64_t total_ = 0;
};

}  // namespace qm::cli
