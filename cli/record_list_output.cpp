/*
 * Turns record rows into output text in three forms: an aligned table, JSON lines and totals per
 * tag. The table and the totals go over their data twice, first to fit the column widths and then
 * to append the cells, so both passes must take the same texts. For JSON the caller asks MostBytes
 * for the room, then has Write fill it without bounds checks. The JSON parts and the counts are
 * both found by a hash of the tag, with the stored tag compared to tell colliding tags apart.
 */
#include "cli/record_list_output.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "cli/terminal_text.h"
#include "cli/text_table.h"
#include "records/record_label.h"

namespace qm::cli {
namespace {

enum Column : size_t { kType, kId, kName, kOffset, kLength, kSeq, kTag };

}  // namespace

void WriteRecordTable(std::span<const RecordRow> rows, const std::unordered_map<int64_t, std::string>& labels,
                      StandardOutput& out, TextEncoding encoding, size_t lineWidth) {
    // The ID column's text of the rows with a label; the others show their ID.
    std::unordered_map<int64_t, std::string> shown;
    if (!labels.empty())
        for (const RecordRow& row : rows)
            if (const auto it = labels.find(row.sequence); it != labels.end())
                shown.emplace(row.sequence, ShownId(row.tag(), row.id, it->second));
    // The view points into `shown` or the row itself, so `shown` must not change once this is in
    // use.
    const auto idOf = [&](const RecordRow& row) -> std::string_view {
        const auto it = shown.find(row.sequence);
        return it == shown.end() ? std::string_view(row.id) : std::string_view(it->second);
    };
    TextTable table{{"Type"}, {"ID"}, {"Name"}, {"Offset", Align::Right}, {"Length", Align::Right},
                    {"Seq", Align::Right}, {"Tag"}};
    // One buffer serves every number here: each text is used up before the next call overwrites
    // it.
    char digits[24];
    for (const RecordRow& row : rows) {
        table.Fit(kType, TerminalWidth(row.type()));
        table.Fit(kId, TerminalWidth(idOf(row)));
        table.Fit(kName, TerminalWidth(row.name));
        table.Fit(kOffset, DecimalText(row.offset, digits).size());
        table.Fit(kLength, DecimalText(row.length, digits).size());
        table.Fit(kSeq, DecimalText(row.sequence, digits).size());
        table.Fit(kTag, TerminalWidth(row.tag()));
    }
    // Long IDs and names give way first; below this they would stop being readable.
    constexpr size_t kShortestCut = 12;
    table.FitLine(lineWidth, {kId, kName}, kShortestCut);

    table.AppendTitles(out.text());
    auto appendText = [&](size_t column, std::string_view raw) {
        table.AppendRawCell(out.text(), column, raw, encoding);
    };
    // Digits and a sign take one column each, so the byte count is also the width.
    auto appendNumber = [&](size_t column, int64_t value) {
        const std::string_view text = DecimalText(value, digits);
        table.AppendCell(out.text(), column, text, text.size());
    };
    for (const RecordRow& row : rows) {
        appendText(kType, row.type());
        appendText(kId, idOf(row));
        appendText(kName, row.name);
        appendNumber(kOffset, row.offset);
        appendNumber(kLength, row.length);
        appendNumber(kSeq, row.sequence);
        appendText(kTag, row.tag());
        out.LineDone();
    }
}

// Each slot holds one tag's parts. A colliding tag rebuilds the slot, so the reference holds only
// until the next call with another tag.
const RecordJsonWriter::TagParts& RecordJsonWriter::PartsOf(const JsonRowFields& row) {
    const uint32_t tag = TagNumber({row.tagBytes.data(), row.tagBytes.size()});
    TagParts& parts = parts_[TagSlot(tag, kPartBits)];
    // `set` matters for a tag of four zero bytes, which would otherwise match an unused slot and
    // get empty parts.
    if (!parts.set || parts.tag != tag) {
        RecordRow head;
        head.tagBytes = row.tagBytes;
        head.typeIndex = row.typeIndex;
        parts.tag = tag;
        parts.set = true;
        parts.start.assign("{\"type\":");
        AppendJsonString(parts.start, head.type());
        parts.start.append(",\"id\":");
        parts.tagField.assign(",\"tag\":");
        AppendJsonString(parts.tagField, head.tag());
    }
    return parts;
}

size_t RecordJsonWriter::MostBytes(const JsonRowFields& row) {
    const TagParts& parts = PartsOf(row);
    // Exactly used up: the three numbers take 60 bytes, and the keys with "}\n" 68, counting
    // "label" or "topic" once. A new or longer key needs a larger constant.
    constexpr size_t kKeysAndNumbers = 128;  // the keys below, 3 numbers of at most 20 digits, "}\n"
    // ID and name count twice because each is written as decoded text and again as raw bytes; the
    // label is written once.
    return parts.start.size() + parts.tagField.size() + kKeysAndNumbers +
           2 * JsonLine::MostQuotedBytes(row.id.size()) + 2 * JsonLine::MostQuotedBytes(row.name.size()) +
           JsonLine::MostQuotedBytes(row.label.size());
}

char* RecordJsonWriter::Write(char* to, const JsonRowFields& row) {
    const TagParts& parts = PartsOf(row);
    const auto put = [&to](std::string_view bytes) {
        std::memcpy(to, bytes.data(), bytes.size());
        to += bytes.size();
    };
    // The longest int64_t, -9223372036854775808, has 20 characters, so the conversion can't fail
    // and its error code is not looked at.
    const auto number = [&to](int64_t value) { to = std::to_chars(to, to + 20, value).ptr; };
    put(parts.start);
    to = WriteJsonTextAndString(to, row.id, encoding_, ",\"id_raw\":");
    put(",\"name\":");
    to = WriteJsonTextAndString(to, row.name, encoding_, ",\"name_raw\":");
    put(",\"offset\":");
    number(row.offset);
    put(",\"length\":");
    number(row.length);
    put(",\"seq\":");
    number(row.sequence);
    put(parts.tagField);
    if (!row.label.empty()) {
        // A response's label is its topic, and says so.
        put(IsGridLabel({row.tagBytes.data(), row.tagBytes.size()}) ? ",\"label\":" : ",\"topic\":");
        to = WriteJsonText(to, row.label, encoding_);
    }
    put("}\n");
    return to;
}

void TagCounts::Count(const RecordRow& row) {
    ++total_;
    const uint32_t tag = TagNumber(row.tag());  // a single compare per row
    // A reference, so that the assignment after the search below redirects this slot to the tag
    // just counted.
    uint32_t& place = places_[TagSlot(tag, kPlaceBits)];
    if (place != 0 && entries_[place - 1].tag == tag) {
        ++entries_[place - 1].count;
        return;
    }
    // Two tags sharing a slot take it from each other, which costs this search but never a wrong
    // count.
    size_t index = 0;  // another tag of the same hash, or a new one
    while (index < entries_.size() && entries_[index].tag != tag)
        ++index;
    if (index == entries_.size()) {
        RecordRow first;
        first.tagBytes = row.tagBytes;
        first.typeIndex = row.typeIndex;
        // Starts at 0 because the shared increment at the end counts this row too.
        entries_.push_back({tag, first, 0});
    }
    // Stored one higher, as 0 marks an unused slot: the third tag has index 2 and stores 3.
    place = static_cast<uint32_t>(index + 1);
    ++entries_[index].count;
}

void TagCounts::Write(StandardOutput& out, TextEncoding encoding) const {
    TextTable table{{"Tag"}, {"Type"}, {"Count", Align::Right}};
    char digits[24];
    // "Total" is longer than a four-byte tag, so the last line has to be fitted as well.
    table.Fit(0, std::string_view("Total").size());
    // No single count exceeds the total, so its width is enough for the whole column.
    table.Fit(2, DecimalText(total_, digits).size());
    for (const Entry& entry : entries_) {
        table.Fit(0, TerminalWidth(entry.first.tag()));
        table.Fit(1, TerminalWidth(entry.first.type()));
    }

    std::string& text = out.text();
    table.AppendTitles(text);
    auto appendText = [&](size_t column, std::string_view raw) { table.AppendRawCell(text, column, raw, encoding); };
    auto appendNumber = [&](int64_t value) {
        const std::string_view number = DecimalText(value, digits);
        table.AppendCell(text, 2, number, number.size());
    };
    for (const Entry& entry : entries_) {
        appendText(0, entry.first.tag());
        appendText(1, entry.first.type());
        appendNumber(entry.count);
    }
    table.AppendCell(text, 0, "Total", 5);
    table.AppendCell(text, 1, "", 0);
    appendNumber(total_);
}

}  // namespace qm::cli
