// dirty FILE: the records that the construction kit left behind, found
// against FILE's masters, in file order with their reasons.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>
#include <memory>

#include "cleaning/cleaning_messages.h"
#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/each_file.h"
#include "cli/encoding_option.h"
#include "cli/input_plugin.h"
#include "cli/json_text.h"
#include "cli/kept_until_exit.h"
#include "cli/ordered_blocks.h"
#include "cli/plugin_masters.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "cli/terminal_width.h"
#include "cli/text_table.h"
#include "document/record_types.h"
#include "platform/path_text.h"

namespace qm::cli {
namespace {

// What the command line sets, shared by all files of a run. Either way of naming masters, the list
// or the load order, is handed to FindDirt as it is.
struct DirtyOptions {
    std::vector<std::string> files;
    std::vector<std::string> masters;
    std::string loadOrder;
    bool json = false;
    bool noTrunc = false;
    TextEncoding encoding = kDefaultEncoding;
};

// Indexes into the column list at the top of WriteTable, so the two must keep the same order. The
// enum is unscoped so that its values convert to size_t by themselves.
enum Column : size_t { kSeq, kType, kId, kReason, kMaster };

// The value of each tag met most recently, by the tag's hash, in front of
// a map: rows mostly share a few dozen tags. `find(key)` gives the value
// from the map, whose elements stay where they are. One per thread.
template <typename Value>
class RecentByTag {
public:
    template <typename Find>
    const Value& operator()(uint32_t key, Find&& find) {
        Recent& recent = recent_[TagSlot(key, kBits)];
        if (!recent.value || recent.key != key)
            recent = {key, &find(key)};
        return *recent.value;
    }

private:
    static constexpr int kBits = 6;
    struct Recent {
        uint32_t key = 0;
        const Value* value = nullptr;
    };
    std::array<Recent, size_t{1} << kBits> recent_{};
};

// Text that repeats from row to row (a type, a reason, a master), formatted
// once per value: hundreds of thousands of rows share a few dozen of them.
struct Formatted {
    std::string text;
    size_t width = 0;
};
template <typename Format>
class FormattedByTag {
public:
    explicit FormattedByTag(Format format) : format_(std::move(format)) {}
    const Formatted& operator()(std::string_view tag) {
        return recent_(TagNumber(tag), [&](uint32_t key) -> const Formatted& {
            auto found = byTag_.find(key);
            if (found == byTag_.end())
                found = byTag_.emplace(key, format_(tag)).first;
            return found->second;
        });
    }
    // Calls visit(key, cell) for each tag formatted so far, `key` its four bytes as one number.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const auto& [key, cell] : byTag_)
            visit(key, cell);
    }
    // A tag already formatted; safe beside other readers.
    const Formatted& at(std::string_view tag) const { return byTag_.at(TagNumber(tag)); }

private:
    Format format_;
    std::unordered_map<uint32_t, Formatted> byTag_;
    RecentByTag<Formatted> recent_;
};

// Each master's name formatted once, by the master's index.
std::vector<Formatted> FormatMasters(const DirtFound& found, const auto& format) {
    std::vector<Formatted> each;
    for (const cleaning::MasterFile& master : found.masters)
        each.push_back(format(master.name));
    return each;
}

// Each reason's name formatted once, by the reason's value.
std::vector<Formatted> FormatReasons(const auto& format) {
    std::vector<Formatted> each;
    for (auto reason : {cleaning::DirtyReason::Identical, cleaning::DirtyReason::EvilGmst,
                        cleaning::DirtyReason::JunkCell, cleaning::DirtyReason::References})
        each.push_back(format(cleaning::ReasonName(reason)));
    return each;
}

void WriteTable(const DirtFound& found, StandardOutput& out, const DirtyOptions& options) {
    TextTable table{{"Seq", Align::Right}, {"Type"}, {"ID"}, {"Reason"}, {"Master"}};
    const auto terminal = [&](std::string_view raw) {
        Formatted cell;
        cell.width = AppendTerminalText(cell.text, raw, options.encoding);
        return cell;
    };
    FormattedByTag types([&](std::string_view tag) { return terminal(ToItem(tag)); });
    const std::vector<Formatted> masters = FormatMasters(found, terminal);
    const std::vector<Formatted> reasons = FormatReasons(terminal);
    const std::vector<cleaning::DirtyRecord>& rows = found.records;
    if (rows.empty())
        return;
    // The widest cell of each column. Sequence numbers ascend, the search
    // kept the longest ID shown, and types, reasons and masters are few and
    // mostly repeat from row to row.
    char digits[24];
    table.Fit(kSeq, DecimalText(rows.back().sequence, digits).size());
    table.Fit(kId, found.texts.LongestShown());
    std::vector<bool> reasonSeen(reasons.size()), masterSeen(masters.size());
    for (const cleaning::DirtyRecord& record : rows) {
        table.Fit(kType, types(record.tag()).width);
        reasonSeen[static_cast<size_t>(record.reason)] = true;
        if (record.master >= 0)
            masterSeen[static_cast<size_t>(record.master)] = true;
    }
    for (size_t i = 0; i < reasons.size(); ++i)
        if (reasonSeen[i])
            table.Fit(kReason, reasons[i].width);
    for (size_t i = 0; i < masters.size(); ++i)
        if (masterSeen[i])
            table.Fit(kMaster, masters[i].width);
    // Long IDs give way so that a line fits the terminal.
    constexpr size_t kShortestCut = 12;
    table.FitLine(options.noTrunc ? SIZE_MAX : TableLineWidth(), {kId}, kShortestCut);
    table.AppendTitles(out.text());
    // Every cell but the sequence number's and the ID's is one of a few: each
    // is padded for its column once, with the two spaces after it (see
    // TextTable::AppendCell), and the reason and master, which end the line,
    // once per pair. The last column's empty cell (an evil GMST has no
    // master) ends the line after the reason, without the reason's padding.
    const auto padded = [&](size_t column, const Formatted& cell) {
        std::string text = cell.text;
        text.append(table.Width(column) > cell.width ? table.Width(column) - cell.width : 0, ' ');
        return text.append(2, ' ');
    };
    std::unordered_map<uint32_t, std::string> typeCells;
    size_t longestType = 0;
    types.ForEach([&](uint32_t key, const Formatted& cell) {
        longestType = std::max(longestType, typeCells.emplace(key, padded(kType, cell)).first->second.size());
    });
    // lineEnds[reason * (masters + 1) + master + 1], master -1 for none.
    std::vector<std::string> lineEnds;
    size_t longestEnd = 0;
    for (const Formatted& reasonCell : reasons) {
        std::string alone = reasonCell.text;
        while (!alone.empty() && alone.back() == ' ')
            alone.pop_back();
        lineEnds.push_back(alone + "\n");
        for (const Formatted& masterCell : masters)  // a name without text ends the line as no master does
            lineEnds.push_back(masterCell.text.empty() ? alone + "\n" : padded(kReason, reasonCell) + masterCell.text + "\n");
    }
    for (const std::string& end : lineEnds)
        longestEnd = std::max(longestEnd, end.size());
    const size_t seqWidth = table.Width(kSeq);
    const size_t idWidth = table.Width(kId);
    // A line of printable ASCII is put together in place, then appended at once.
    const size_t longestLine = seqWidth + 2 + longestType + idWidth + 2 + longestEnd;
    WriteInBlocks(out, rows.size(), table, [&](std::string& scratch, size_t begin, size_t end, TextTable& cells) {
        // Lines are written straight into `scratch`, which keeps its size:
        // resizing it for each line would clear what is then written over.
        size_t used = 0;
        const auto room = [&](size_t bytes) {
            if (scratch.size() - used < bytes)
                scratch.resize(std::max(used + bytes, (end - begin) * longestLine));
            return scratch.data() + used;
        };
        std::string rawLine;
        char seqDigits[24];
        RecentByTag<std::string> recentTypes;
        for (size_t i = begin; i < end; ++i) {
            const cleaning::DirtyRecord& record = rows[i];
            const std::string_view seq = DecimalText(record.sequence, seqDigits);
            const std::string* typeCell = &recentTypes(TagNumber(record.tag()), [&](uint32_t key) -> const std::string& {
                return typeCells.find(key)->second;
            });
            const std::string& lineEnd =
                lineEnds[static_cast<size_t>(record.reason) * (masters.size() + 1) + static_cast<size_t>(record.master + 1)];
            // Only the ID column is ever cut; printable ASCII that fits goes as it is.
            const std::string_view id = found.texts.Shown(record);
            const auto [shown, plain] = MeasureText(id);
            if (plain && shown.size() <= idWidth) {
                char* const start = room(longestLine);
                char* at = start;
                const size_t seqPad = seqWidth - seq.size();
                std::memset(at, ' ', seqPad);
                std::memcpy(at + seqPad, seq.data(), seq.size());
                at += seqWidth;
                at[0] = at[1] = ' ';
                at += 2;
                std::memcpy(at, typeCell->data(), typeCell->size());
                at += typeCell->size();
                std::memcpy(at, shown.data(), shown.size());
                std::memset(at + shown.size(), ' ', idWidth - shown.size() + 2);
                at += idWidth + 2;
                std::memcpy(at, lineEnd.data(), lineEnd.size());
                used += static_cast<size_t>(at + lineEnd.size() - start);
                continue;
            }
            rawLine.clear();
            rawLine.append(seqWidth - seq.size(), ' ').append(seq).append(2, ' ').append(*typeCell);
            cells.AppendRawCell(rawLine, kId, id, options.encoding);
            rawLine.append(lineEnd);
            std::memcpy(room(rawLine.size()), rawLine.data(), rawLine.size());
            used += rawLine.size();
        }
        return std::string_view(scratch.data(), used);
    });
}

// `file`: the plugin's name as given, for a run over several.
void WriteJson(const DirtFound& found, StandardOutput& out, TextEncoding encoding, const std::string* file) {
    const auto json = [](std::string_view name, std::string_view raw) {
        Formatted field;
        field.text.append(",\"").append(name).append("\":");
        AppendJsonString(field.text, raw);
        return field;
    };
    // The tag and type fields together, as they follow each other.
    FormattedByTag types([&](std::string_view tag) {
        Formatted fields = json("tag", tag);
        fields.text += json("type", ToItem(tag)).text;
        return fields;
    });
    const std::vector<Formatted> masters =
        FormatMasters(found, [&](std::string_view name) { return json("master", name); });
    const std::vector<Formatted> reasons = FormatReasons([&](std::string_view name) { return json("reason", name); });
    std::string fileField;
    if (file) {
        fileField = "\"file\":";
        AppendJsonUtf8(fileField, *file);
        fileField += ",";
    }
    for (const auto& record : found.records)
        types(record.tag());
    const auto appendRow = [&](std::string& line, const cleaning::DirtyRecord& record) {
        char digits[24];
        line.append("{").append(fileField);
        line.append("\"seq\":").append(DecimalText(record.sequence, digits));
        line.append(types.at(record.tag()).text);
        const std::string_view id = found.texts.Id(record);
        const std::string_view label = found.texts.Label(record);
        line.append(",\"id\":");
        AppendJsonText(line, id, encoding);
        line.append(",\"id_raw\":");
        AppendJsonString(line, id);
        if (!label.empty()) {
            line.append(",\"label\":");
            AppendJsonText(line, label, encoding);
        }
        line.append(reasons[static_cast<size_t>(record.reason)].text);
        if (record.master >= 0)
            line.append(masters[static_cast<size_t>(record.master)].text);
        if (record.cell) {
            line.append(",\"total_references\":").append(DecimalText(static_cast<int64_t>(record.cell->totalReferences), digits));
            line.append(",\"references\":[");
            bool first = true;
            for (const cleaning::DirtyReference& reference : record.cell->references) {
                line.append(first ? "{\"master\":" : ",{\"master\":");
                first = false;
                AppendJsonString(line, found.masters[static_cast<size_t>(reference.owner)].name);
                line.append(",\"number\":").append(DecimalText(reference.number, digits));
                line.append(",\"reason\":\"identical\"}");
            }
            line.append("]");
        }
        line.append("}\n");
    };
    struct NoTable {};
    WriteInBlocks(out, found.records.size(), NoTable{}, [&](std::string& line, size_t begin, size_t end, NoTable&) {
        line.clear();
        for (size_t i = begin; i < end; ++i)
            appendRow(line, found.records[i]);
        return std::string_view(line);
    });
}

void RunDirty(const DirtyOptions& options) {
    const bool several = options.files.size() > 1;
    ForEachFile(options.files, [&](const std::string& file) {
        const File plugin = OpenInput(PathFromText(file));
        // The last plugin's rows, and its masters' index, are left for the end of the process to free.
        const bool last = &file == &options.files.back();
        auto searched = std::make_unique<DirtFound>(FindDirt(plugin, options.masters, options.loadOrder, last));
        const DirtFound& found = last ? KeepUntilExit(std::move(searched)) : *searched;
        StandardOutput out;
        if (several && !options.json) {
            out.text().append(file).append(":");
            out.LineDone();
        }
        if (options.json)
            WriteJson(found, out, options.encoding, several ? &file : nullptr);
        else
            WriteTable(found, out, options);
        out.Flush();
        const std::string summary = cleaning::DirtSummary(cleaning::CountReasons(found.records));
        std::fprintf(stderr, "%s%s%s\n", several ? file.c_str() : "", several ? ": " : "", summary.c_str());
        std::fflush(stderr);
    });
}

}  // namespace

void AddDirtyCommand(CLI::App& app) {
    // Shared with the callback below, which keeps the fields alive after this function returns;
    // CLI11 writes into them while it parses.
    auto options = std::make_shared<DirtyOptions>();
    CLI::App* command = app.add_subcommand("dirty", "List the dirty records of a plugin");
    command->add_option("FILE", options->files, "The plugins to check (read only), each against its own masters")
        ->type_name("")
        ->required();
    AddMasterOption(*command, options->masters, options->loadOrder);
    auto* json = command->add_flag("--json", options->json, "One JSON object per line");
    auto* noTrunc = command->add_flag("--no-trunc", options->noTrunc, "Show long IDs whole in the table");
    // Cutting IDs concerns the table alone, so CLI11 rejects the two flags together while parsing,
    // before any file is opened.
    json->excludes(noTrunc);
    AddEncodingOption(*command, options->encoding);
    command->footer(R"(Lists, in file order, the records that the construction kit leaves behind:

  identical  the same record (tag and key) as in the last master that has it,
             with the same flags and data; earlier masters are never compared
  evil-gmst  one of the 72 game settings written with its default value when
             a plugin was saved without the expansions loaded
  junk-cell  a cell, interior or exterior, holding nothing of its own: each
             subrecord as in the last master that has the cell, and every
             reference one that master holds unchanged
  references a cell that stays, saved without the object references it
             repeats unchanged from its masters (JSON lists them), and
             without AMBI and WHGT equal to the master's

A topic identical to its master is kept while a response after it is kept.
A cell copied byte for byte keeps its references (in the plugin, top byte
0, they are its own new objects). What FILE holds more than once (a record,
a cell's reference or value) goes only when every copy repeats the master:
the game keeps the last.
The masters are those FILE's header lists, found in FILE's folder only
(the exact name, else the one file matching it whatever its letter case);
--master replaces that list with files from anywhere. A listed master that
is not a plain file name, not found, FILE itself or the same file as an
earlier master, not a plugin, or damaged is named with its reason in a
warning on standard error, and the others are used; a --master file that
fails fails the command (status 1). FILE is read once, through one open
file; a damaged FILE is refused as `list` refuses it, and one that another
program changes while it is read fails the command.

Columns: sequence number (as `list` shows it), type, ID (text as in `list`,
a long one cut to fit the terminal unless --no-trunc), reason, master
compared with. --json: one object per line with "seq", "tag", "type", "id"
(text), "id_raw" (the raw bytes, as in `list --json`), "label" (exterior
cells, landscapes, path grids, such as Bitter Coast Region (-3, -2)), "reason" and
"master" (the master's file name; absent for evil GMSTs); a cell that loses
references adds "total_references" and "references", a list of
{"master", "number", "reason"}. A summary ends on standard error: "130 dirty
records and 2,171 references in 37 cells".

Several FILEs are checked one after another, each against its own masters:
the table is headed by the file's name, JSON objects gain "file". A file
that fails is named and the others still run; the exit status is then 1.

)" + std::string(kEncodingHelp) + R"(

Examples:
  quillmarsh-cli dirty MyMod.esp
  quillmarsh-cli dirty MyMod.esp --master Morrowind.esm --master Tribunal.esm --json
  quillmarsh-cli dirty *.esp
  quillmarsh-cli dirty MyMod.esp --load-order ~/.config/openmw/openmw.cfg
  quillmarsh-cli clean MyMod.esp --dirty            # removes them
)");
    // Only starts the work. Failures leave RunDirty as exceptions, and the exit status is settled
    // outside this function.
    command->callback([options] { RunDirty(*options); });
}

}  // namespace qm::cli
