#include "cli/record_list_output.h"

#include <cstring>
#include <vector>

#include "cli/terminal_text.h"
#include "cli/text_table.h"
#include "document/record_label.h"

namespace qm::cli {
namespace {

enum Column : size_t { kType, kId, kName, kOffset, kLength, kSeq, kTag };

// The four tag bytes as one number: a single compare per row.
uint32_t TagNumber(const RecordRow& row) {
    uint32_t number;
    std::memcpy(&number, row.tagBytes.data(), sizeof number);
    return number;
}

}  // namespace

void WriteRecordTable(std::span<const RecordRow> rows, const std::unordered_map<int64_t, std::string>& labels,
                      StandardOutput& out, TextEncoding encoding, size_t lineWidth) {
    // The ID column's text of the rows with a label; the others show their ID.
    std::unordered_map<int64_t, std::string> shown;
    if (!labels.empty())
        for (const RecordRow& row : rows)
            if (const auto it = labels.find(row.sequence); it != labels.end())
                shown.emplace(row.sequence, ShownId(row.id, it->second));
    const auto idOf = [&](const RecordRow& row) -> std::string_view {
        const auto it = shown.find(row.sequence);
        return it == shown.end() ? std::string_view(row.id) : std::string_view(it->second);
    };
    TextTable table{{"Type"}, {"ID"}, {"Name"}, {"Offset", Align::Right}, {"Length", Align::Right},
                    {"Seq", Align::Right}, {"Tag"}};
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

void RecordJsonWriter::Append(std::string& text, const RecordRow& row, std::string_view label) {
    line_.String("type", row.type())
        .Text("id", row.id, encoding_)
        .String("id_raw", row.id)
        .Text("name", row.name, encoding_)
        .String("name_raw", row.name)
        .Number("offset", row.offset)
        .Number("length", row.length)
        .Number("seq", row.sequence)
        .String("tag", row.tag());
    if (!label.empty())
        line_.Text("label", label, encoding_);
    line_.AppendTo(text);
}

void TagCounts::Count(const RecordRow& row) {
    ++total_;
    const uint32_t tag = TagNumber(row);
    if (last_ < entries_.size() && entries_[last_].tag == tag) {
        ++entries_[last_].count;
        return;
    }
    last_ = 0;
    while (last_ < entries_.size() && entries_[last_].tag != tag)
        ++last_;
    if (last_ == entries_.size()) {
        RecordRow first;
        first.tagBytes = row.tagBytes;
        first.typeIndex = row.typeIndex;
        entries_.push_back({tag, first, 0});
    }
    ++entries_[last_].count;
}

void TagCounts::Write(StandardOutput& out, TextEncoding encoding) const {
    TextTable table{{"Tag"}, {"Type"}, {"Count", Align::Right}};
    char digits[24];
    table.Fit(0, std::string_view("Total").size());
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
