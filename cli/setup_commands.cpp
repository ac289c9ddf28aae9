// load-order SETUP and conflicts SETUP: a whole setup's plugins in order
// with their problems, and the records that several of them hold.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <memory>
#include <optional>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/encoding_option.h"
#include "cli/json_text.h"
#include "cli/setup_reading.h"
#include "setup/utc_time.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "cli/terminal_width.h"
#include "cli/text_table.h"
#include "records/fixed_text.h"
#include "records/record_label.h"
#include "document/record_types.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "setup/conflicts.h"
#include "setup/leveled_merge.h"
#include "setup/load_order.h"
#include "setup/record_index.h"

namespace qm::cli {
namespace {

using setup::ConflictKind;
using setup::LoadOrder;
using setup::RecordConflict;
using setup::SetupPlugin;

// Both commands bind their command-line options to this struct, and a command that does not
// register an option leaves that member at its default: load-order has no --fields, --plugin or
// --kind, so those stay false and empty there.
struct SetupOptions {
    std::string setup;
    bool json = false;
    bool fields = false;
    bool noTrunc = false;
    // Stays empty unless the user names a code page; the run functions then fall back to the
    // setup's own encoding and finally to kDefaultEncoding.
    std::optional<TextEncoding> encoding;
    // Empty means no filter by plugin.
    std::string plugin;
    // Empty means no filter by kind; otherwise one of the three words that the --kind check lets
    // through.
    std::string kind;
};

// Exit status 1, after the output, when any plugin is missing or damaged.
void FailWhenIncomplete(const LoadOrder& order, const std::string& setup) {
    // Adds one per plugin at most, because the two flags are joined with || before the sum: a
    // plugin that is both missing and damaged counts once.
    size_t bad = 0;
    for (const SetupPlugin& plugin : order.plugins)
        bad += plugin.missing || plugin.damaged;
    // Throwing is how the failing exit status is reached, so callers flush their output before
    // calling this. One bad plugin reads "1 plugin is missing or damaged", two read "2 plugins are
    // missing or damaged".
    if (bad > 0)
        throw CommandFailure(std::to_string(bad) + " plugin" + (bad == 1 ? " is" : "s are") + " missing or damaged in \"" +
                             setup + "\"");
}

// With a four-digit year the result is 19 characters long, the width that the load-order table
// reserves for its date column.
std::string DateText(int64_t seconds) { return setup::UtcText(seconds, "%Y-%m-%d %H:%M:%S"); }

// The separator goes in front of a part once there is text before it, so {"A", "B"} gives "A, B",
// one part stands alone and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Writes the strings through AppendJsonString, the same call that writes the "_raw" values, and
// not through the UTF-8 variant. It is used for master names, which are stored in the plugins'
// code page and need not be UTF-8. An empty list gives [].
void AppendJsonNames(std::string& line, const std::vector<std::string>& names) {
    line.push_back('[');
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            line.push_back(',');
        AppendJsonString(line, names[i]);
    }
    line.push_back(']');
}

// The counterpart of AppendJsonNames for text that is meant to be UTF-8, such as problem messages
// and plugin names; the two differ only in the call that writes an element.
void AppendJsonUtf8List(std::string& line, const std::vector<std::string>& texts) {
    line.push_back('[');
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            line.push_back(',');
        AppendJsonUtf8(line, texts[i]);
    }
    line.push_back(']');
}

// A name as UTF-8 text, and when it is no UTF-8 its exact bytes beside it
// ("name_raw", each byte as the code point of the same value).
void AppendJsonName(std::string& line, std::string_view key, std::string_view name) {
    // The key is preceded by a comma, so this can't write the first member of an object; the
    // caller puts "index" first.
    line.append(",\"").append(key).append("\":");
    AppendJsonUtf8(line, name);
    if (!IsUtf8(name)) {
        line.append(",\"").append(key).append("_raw\":");
        AppendJsonString(line, name);
    }
}

// Appends straight to the output's buffer, one complete object per plugin, and calls LineDone
// after each newline, so the text handed over always ends at a whole line.
void WriteLoadOrderJson(const LoadOrder& order, StandardOutput& out) {
    for (size_t i = 0; i < order.plugins.size(); ++i) {
        const SetupPlugin& plugin = order.plugins[i];
        std::string& line = out.text();
        // The index is the plugin's zero-based place in the load order, the same number that the
        // table shows under "#".
        line.append("{\"index\":").append(std::to_string(i));
        AppendJsonName(line, "name", plugin.name);
        AppendJsonName(line, "path", PathText(plugin.path));
        // A file that could not be opened has no size or date to show.
        line.append(",\"size\":").append(plugin.read ? std::to_string(plugin.size) : "null");
        line.append(",\"modified\":");
        if (plugin.read)
            AppendJsonUtf8(line, DateText(plugin.modified));
        else
            line.append("null");
        line.append(",\"master\":").append(plugin.isMaster ? "true" : "false");
        line.append(",\"masters\":");
        AppendJsonNames(line, plugin.masters);
        line.append(",\"missing\":").append(plugin.missing ? "true" : "false");
        line.append(",\"damaged\":").append(plugin.damaged ? "true" : "false");
        // A negative offset means there is none to report. The key is then left out altogether,
        // unlike "size" and "modified", which stay present as null.
        if (plugin.damagedAt >= 0)
            line.append(",\"damaged_at\":").append(std::to_string(plugin.damagedAt));
        line.append(",\"problems\":");
        AppendJsonUtf8List(line, plugin.problems);
        line.append("}\n");
        out.LineDone();
    }
}

// The values are positions in the column list that WriteLoadOrderTable builds, so both must keep
// the same order. The enum is unscoped so that its names convert to size_t without a cast.
enum LoadOrderColumn : size_t { kNumber, kPlugin, kSize, kModified, kMasters };

// What the size and date cells say of a plugin: its file's facts, nothing
// for one not found, and why for one found but not readable.
struct FileCells {
    std::string size, date;
};
// Tests `read` first, then found(): a plugin that was read gets size and date, one that was found
// but not read gets an empty size and "(not readable)", and one that was not found gets two empty
// cells.
FileCells FileCellsOf(const SetupPlugin& plugin) {
    if (plugin.read)
        return {std::to_string(plugin.size), DateText(plugin.modified)};
    return {"", plugin.found() ? "(not readable)" : ""};
}

// Goes over the plugins twice: column widths depend on every row, so the first pass measures and
// the second writes. The joined master lists are kept between the passes and share the plugins'
// indexes.
void WriteLoadOrderTable(const LoadOrder& order, StandardOutput& out, bool noTrunc, TextEncoding encoding) {
    TextTable table{{"#", Align::Right}, {"Plugin"}, {"Size", Align::Right}, {"Modified"}, {"Masters"}};
    std::vector<std::string> masters;
    for (size_t i = 0; i < order.plugins.size(); ++i) {
        const SetupPlugin& plugin = order.plugins[i];
        masters.push_back(Joined(plugin.masters));
        table.Fit(kNumber, std::to_string(i).size());
        table.Fit(kPlugin, NameWidth(plugin.name));
        table.Fit(kSize, std::to_string(plugin.size).size());
        // A date such as "2024-01-31 12:34:56" has 19 characters, and "(not readable)" with its 14
        // fits in the same width.
        table.Fit(kModified, 19);
        table.Fit(kMasters, TerminalWidth(masters.back()));
    }
    // Has to follow the measuring loop and precede the titles, since it settles the widths that
    // titles and cells are written with. SIZE_MAX lifts the line limit for --no-trunc; otherwise
    // the masters and plugin columns are the ones named for fitting the line.
    table.FitLine(noTrunc ? SIZE_MAX : TableLineWidth(), {kMasters, kPlugin}, 12);
    table.AppendTitles(out.text());
    for (size_t i = 0; i < order.plugins.size(); ++i) {
        const SetupPlugin& plugin = order.plugins[i];
        const std::string number = std::to_string(i);
        const auto [size, date] = FileCellsOf(plugin);
        table.AppendCell(out.text(), kNumber, number, number.size());
        table.AppendNameCell(out.text(), kPlugin, plugin.name);
        table.AppendCell(out.text(), kSize, size, size.size());
        table.AppendCell(out.text(), kModified, date, date.size());
        // The masters as the headers store them, in the plugins' code page.
        table.AppendRawCell(out.text(), kMasters, masters[i], encoding);
        // Problems are appended as plain lines outside the table's cells, so column widths don't
        // shorten them.
        for (const std::string& problem : plugin.problems)
            out.text().append("      ! ").append(problem).append("\n");
        // Called after the problem lines, so that a plugin's row and its problems form one unit of
        // output.
        out.LineDone();
    }
}

// The steps depend on their order: the notes must join the problems before either writer runs, and
// the output must be flushed before the checks at the end, which report by throwing.
void RunLoadOrder(const SetupOptions& options) {
    LoadOrder order = ReadSetup(options.setup, true, options.encoding);
    // The option wins over the setup's encoding, which wins over the default. With no --encoding
    // and a setup that names none, kDefaultEncoding is used.
    const TextEncoding encoding = options.encoding.value_or(order.source.encoding.value_or(kDefaultEncoding));
    // The notes are worked out once, before the loop starts adding to the problem lists. A note's
    // `plugin` is an index into order.plugins. Notes add text but set neither `missing` nor
    // `damaged`, so they show in the list without changing the exit status.
    for (const setup::PluginNote& note : setup::MergeResultNotes(order))
        order.plugins[note.plugin].problems.push_back(note.text);
    StandardOutput out;
    if (options.json)
        WriteLoadOrderJson(order, out);
    else
        WriteLoadOrderTable(order, out, options.noTrunc, encoding);
    // The checks below may throw, and the complete list should be out before the failure is
    // reported.
    out.Flush();
    // Throws when a plugin is bad, so the archive count below is reached, and reported, only when
    // all plugins are present and undamaged.
    FailWhenIncomplete(order, options.setup);
    // A damaged archive counts whether the setup lists it or not, while a missing one counts only
    // when listed. An archive that is missing and unlisted is therefore ignored.
    const size_t badArchives = std::count_if(order.archives.begin(), order.archives.end(), [](const setup::SetupArchive& a) {
        return a.damaged || (a.missing && a.listed);
    });
    if (badArchives > 0)
        throw CommandFailure(std::to_string(badArchives) + " archive" + (badArchives == 1 ? " is" : "s are") +
                             " missing or damaged in \"" + options.setup + "\"");
}

// Holds its own copy of what the table needs from a conflict, because no row can be written until
// all rows have been measured. JSON output needs no widths and skips this step.
struct ConflictRow {
    std::string tag;
    // The text made by ShownId, which for a response also takes in the topic; still in the
    // plugins' code page, so it is written as a raw cell.
    std::string id;
    ConflictKind kind;
    // Indexes into order.plugins, in load order. Must not be empty: the table takes the last one
    // as the winner.
    std::vector<uint32_t> plugins;
    std::vector<std::string> changedFields;  // --fields: one line each, already decoded
};

// A field's value in JSON: a number as a number, stored text decoded, anything else as its words.
void AppendFieldValueJson(std::string& line, const setup::FieldDifference& field, const std::string& value) {
    // A test of characters, not a parse: "1.5e-07" passes, while "nan" and "inf" contain other
    // letters and are written as strings, since JSON has no such numbers. An empty value also
    // becomes a string.
    const bool finite = !value.empty() && value.find_first_not_of("0123456789-.e+") == std::string::npos;
    // Both conditions matter: a text field whose content happens to be "123" must stay a string.
    if (field.number && finite)
        line.append(value);
    else
        AppendJsonUtf8(line, value);
}

// Two kinds of index meet here: field.values runs parallel to conflict.plugins, so values[v]
// belongs to plugins[v], whereas field.differs holds load-order indexes that go directly into
// order.plugins.
void AppendFieldsJson(std::string& line, const RecordConflict& conflict, const LoadOrder& order) {
    line.append(",\"fields\":[");
    for (size_t f = 0; f < conflict.fields.size(); ++f) {
        const setup::FieldDifference& field = conflict.fields[f];
        line.append(f > 0 ? ",{\"path\":" : "{\"path\":");
        AppendJsonUtf8(line, field.path);
        line.append(",\"values\":{");
        // The comma can't be decided from v, because plugins without the field are skipped: if
        // plugin 0 lacks it and plugin 1 has it, testing v > 0 would put a comma right after the
        // opening brace.
        bool first = true;
        for (size_t v = 0; v < conflict.plugins.size(); ++v) {
            if (!field.values[v])
                continue;  // this plugin's version lacks the field
            if (!first)
                line.push_back(',');
            first = false;
            AppendJsonUtf8(line, order.plugins[conflict.plugins[v]].name);
            line.push_back(':');
            AppendFieldValueJson(line, field, *field.values[v]);
        }
        line.append("},\"differs\":");
        std::vector<std::string> names;
        for (uint32_t p : field.differs)
            names.push_back(order.plugins[p].name);
        AppendJsonUtf8List(line, names);
        line.push_back('}');
    }
    line.push_back(']');
}

// The fields some plugin changes, for the table: "Data / Chop min: Base.esm 4, One.esp 9".
std::vector<std::string> ChangedFieldLines(const RecordConflict& conflict, const LoadOrder& order) {
    std::vector<std::string> lines;
    for (const setup::FieldDifference& field : conflict.fields) {
        // A field that no plugin changes is left out of the table; the JSON output keeps it, with
        // an empty "differs".
        if (field.differs.empty())
            continue;
        std::string line = field.caption + ":";
        for (size_t v = 0; v < conflict.plugins.size(); ++v) {
            line += (v == 0 ? " " : ", ") + order.plugins[conflict.plugins[v]].name + " ";
            // A plugin whose version lacks the field gets "-" here, where JSON omits it, so each
            // line names every holder: values 4 and none give "Base.esm 4, One.esp -".
            line += field.values[v] ? *field.values[v] : "-";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Builds one complete object with its newline, while the caller calls LineDone. The members are
// written in a fixed order and each one after "tag" brings its own leading comma, so an optional
// member can be left out without breaking the syntax.
void AppendConflictJson(std::string& line, const RecordConflict& conflict, const LoadOrder& order, TextEncoding encoding,
                        bool withFields) {
    // Turns load-order indexes into plugin names, for both the holders of the record and the
    // plugins that differ in a subrecord.
    const auto names = [&](const std::vector<uint32_t>& plugins) {
        std::vector<std::string> list;
        for (uint32_t p : plugins)
            list.push_back(order.plugins[p].name);
        return list;
    };
    line.append("{\"tag\":");
    AppendJsonString(line, conflict.tag);
    line.append(",\"type\":");
    AppendJsonString(line, ToItem(conflict.tag));
    line.append(",\"id\":");
    // "id" is decoded with the chosen code page for reading; "id_raw" below keeps the stored
    // bytes, so that IDs which look alike when decoded can still be told apart.
    AppendJsonText(line, conflict.shownId, encoding);
    line.append(",\"id_raw\":");
    AppendJsonString(line, conflict.id);
    if (conflict.tag == "INFO") {
        // A response's identity in full: its topic and its own ID beside its text.
        line.append(",\"topic\":");
        AppendJsonText(line, conflict.topic, encoding);
        line.append(",\"info_id\":");
        // The stored ID is cut at its first NUL, which keeps the terminator and anything after it
        // out of the JSON text.
        AppendJsonText(line, TextUpToNul(conflict.infoId), encoding);
    }
    line.append(",\"kind\":");
    AppendJsonString(line, setup::ConflictKindName(conflict.kind));
    line.append(",\"plugins\":");
    AppendJsonUtf8List(line, names(conflict.plugins));
    line.append(",\"winner\":");
    AppendJsonUtf8(line, order.plugins[conflict.winner()].name);
    line.append(",\"subrecords\":[");
    // These rows are filled on request: RunConflicts asks for subrecords when writing JSON, the
    // one format that uses them.
    for (size_t i = 0; i < conflict.subrecords.size(); ++i) {
        const setup::SubrecordDifference& row = conflict.subrecords[i];
        line.append(i > 0 ? ",{\"tag\":" : "{\"tag\":");
        AppendJsonString(line, row.tag);
        line.append(",\"index\":").append(std::to_string(row.index));
        if (row.reference) {
            line.append(",\"reference\":{\"master\":");
            AppendJsonUtf8(line, row.reference->ownerName);
            line.append(",\"number\":").append(std::to_string(row.reference->number)).append("}");
        }
        line.append(",\"differs\":");
        AppendJsonUtf8List(line, names(row.differs));
        // row.changes runs parallel to row.differs, so changes[d] says what plugin differs[d] does
        // to the reference. Rows that are not references have no "changes" member.
        if (row.reference) {
            line.append(",\"changes\":{");
            for (size_t d = 0; d < row.differs.size(); ++d) {
                if (d > 0)
                    line.push_back(',');
                AppendJsonUtf8(line, order.plugins[row.differs[d]].name);
                line.push_back(':');
                AppendJsonString(line, setup::ReferenceChangeName(row.changes[d]));
            }
            line.push_back('}');
        }
        line.push_back('}');
    }
    line.push_back(']');
    // Without --fields the key is absent rather than an empty array, so a reader can tell "not
    // compared" from "no fields".
    if (withFields)
        AppendFieldsJson(line, conflict, order);
    line.append("}\n");
}

// Positions in the column list of WriteConflictTable; the two must stay in the same order.
enum ConflictColumn : size_t { kType, kId, kKind, kWinner, kPlugins };

// Measures all rows, then writes them, keeping the joined plugin lists from the first pass for the
// second. `rows` has already been filtered, so the closing counts cover the records shown and not
// all that the setup shares.
void WriteConflictTable(const std::vector<ConflictRow>& rows, const LoadOrder& order, StandardOutput& out,
                        const SetupOptions& options, TextEncoding encoding) {
    TextTable table{{"Type"}, {"ID"}, {"Kind"}, {"Winner"}, {"Plugins"}};
    std::vector<std::string> plugins;
    for (const ConflictRow& row : rows) {
        std::vector<std::string> names;
        for (uint32_t p : row.plugins)
            names.push_back(order.plugins[p].name);
        plugins.push_back(Joined(names));
        table.Fit(kType, TerminalWidth(ToItem(row.tag)));
        table.Fit(kId, TerminalWidth(row.id));
        table.Fit(kKind, setup::ConflictKindName(row.kind).size());
        table.Fit(kWinner, NameWidth(order.plugins[row.plugins.back()].name));
        table.Fit(kPlugins, NameWidth(plugins.back()));
    }
    // Indexed by the numeric value of ConflictKind. The summary line relies on identical being 0,
    // override 1 and conflict 2; a new or reordered kind means changing this array and that line
    // together.
    size_t counts[3] = {0, 0, 0};
    // Without rows there are no titles, but the summary is still written: "0 shared records: 0
    // identical, 0 override, 0 conflict".
    if (!rows.empty()) {
        table.FitLine(options.noTrunc ? SIZE_MAX : TableLineWidth(), {kPlugins, kId, kWinner}, 12);
        table.AppendTitles(out.text());
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const ConflictRow& row = rows[i];
        ++counts[static_cast<int>(row.kind)];
        table.AppendRawCell(out.text(), kType, ToItem(row.tag), encoding);
        table.AppendRawCell(out.text(), kId, row.id, encoding);
        table.AppendRawCell(out.text(), kKind, setup::ConflictKindName(row.kind), encoding);
        table.AppendNameCell(out.text(), kWinner, order.plugins[row.plugins.back()].name);
        table.AppendNameCell(out.text(), kPlugins, plugins[i]);
        // The changed fields follow their record as indented lines outside the table's cells, so
        // they are not fitted to a column.
        for (const std::string& field : row.changedFields)
            out.text().append("    ").append(field).append("\n");
        out.LineDone();
    }
    out.text().append(std::to_string(rows.size()) + " shared records: " + std::to_string(counts[0]) + " identical, " +
                      std::to_string(counts[1]) + " override, " + std::to_string(counts[2]) + " conflict\n");
}

// JSON lines are appended while the conflicts are being found, whereas table rows are collected
// and written afterwards. A file error partway therefore ends table mode before any of the table
// has been produced.
void RunConflicts(const SetupOptions& options) {
    LoadOrder order = ReadSetup(options.setup, false, options.encoding);
    const TextEncoding encoding = options.encoding.value_or(order.source.encoding.value_or(kDefaultEncoding));
    // -1 stands for no plugin filter. The lookup below replaces it with a load-order index or
    // throws, so a mistyped plugin name gives an error and not an empty list.
    int onlyPlugin = -1;
    if (!options.plugin.empty()) {
        onlyPlugin = order.Find(options.plugin);
        if (onlyPlugin < 0)
            throw CommandFailure("\"" + options.plugin + "\" is not in the load order of \"" + options.setup + "\"");
    }
    std::optional<ConflictKind> onlyKind;
    if (!options.kind.empty())
        onlyKind = setup::ConflictKindFromName(options.kind);

    StandardOutput out;
    std::vector<ConflictRow> rows;
    try {
        // Built inside the try block, as the conflict search is, so that a FileError from either
        // becomes a CommandFailure with the same message. Other exceptions pass through unchanged.
        const setup::RecordIndex index = setup::RecordIndex::Build(order);
        setup::ForEachConflict(order, index, [&](const RecordConflict& conflict) {
            if (onlyKind && conflict.kind != *onlyKind)
                return;
            // The filter chooses records, not holders: a record that the named plugin holds is
            // still reported with all its plugins. The cast to unsigned comes after the test for a
            // negative index, so -1 is never converted.
            if (onlyPlugin >= 0 && std::find(conflict.plugins.begin(), conflict.plugins.end(),
                                             static_cast<uint32_t>(onlyPlugin)) == conflict.plugins.end())
                return;
            if (options.json) {
                AppendConflictJson(out.text(), conflict, order, encoding, options.fields);
                out.LineDone();
            } else {
                // The field lines are made here, while the conflict is at hand, since a row keeps
                // no reference to it. Without --fields the list is empty and the table prints
                // nothing extra.
                rows.push_back({conflict.tag, ShownId(conflict.tag, conflict.shownId, conflict.topic), conflict.kind,
                                conflict.plugins,
                                options.fields ? ChangedFieldLines(conflict, order) : std::vector<std::string>()});
            }
        }, {.fields = options.fields, .encoding = encoding, .subrecords = options.json});
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    if (!options.json)
        WriteConflictTable(rows, order, out, options, encoding);
    // Standard output goes out before anything is printed to standard error, so that on a shared
    // terminal the problems appear below the list.
    out.Flush();
    // Problems are kept off standard output, so that with --json every line there is an object.
    for (const SetupPlugin& plugin : order.plugins)
        for (const std::string& problem : plugin.problems)
            std::fprintf(stderr, "quillmarsh-cli: %s: %s\n", plugin.name.c_str(), problem.c_str());
    // Comes last because it may throw, which would otherwise hide the problems that explain the
    // failure.
    FailWhenIncomplete(order, options.setup);
}

}  // namespace

void AddLoadOrderCommand(CLI::App& app) {
    // The parser stores values into this object after the function has returned. The callback's
    // captured shared_ptr keeps it alive until then, so the captures must stay by value.
    auto options = std::make_shared<SetupOptions>();
    CLI::App* command = app.add_subcommand("load-order", "List a setup's plugins in load order, with their problems");
    command->add_option("SETUP", options->setup, "An openmw.cfg, a Morrowind.ini or a folder (read only)")
        ->type_name("")
        ->required();
    auto* json = command->add_flag("--json", options->json, "One JSON object per line");
    auto* noTrunc = command->add_flag("--no-trunc", options->noTrunc, "Show long names whole in the table");
    // Giving both flags is a parse error: JSON has no columns to shorten.
    json->excludes(noTrunc);
    AddEncodingOption(*command, options->encoding,
                      "The code page of a Morrowind.ini and of the masters' names (default: the setup's encoding=, else cp1252)");
    command->footer(std::string(kSetupHelp) + R"HELP(

Columns: load-order number, plugin, size in bytes, modification date (UTC),
masters; under a plugin, its problems, each on a line starting with "!": not
found, not readable (a folder, a FIFO), no plugin header, damaged (with the
offset where reading stopped), a master not in the load order or loading
after it, a merged-lists or merged-objects plugin (see merge-lists and
merge-objects) that does not load last or is older than a plugin it merged,
a plugin that lists itself as its master. A plugin that cannot be read shows "(not readable)" for its date,
and why under it. Names show as the terminal expects (UTF-8; a byte of a
file name that is no UTF-8 as U+FFFD), the masters in the plugins' code
page (--encoding). --json: one object per plugin with "index", "name",
"path", "size", "modified" (both null when not found or not readable),
"master" (true for .esm and .omwgame), "masters", "missing", "damaged",
"damaged_at" (when damaged) and "problems"; valid UTF-8 throughout: a name
or path that is no UTF-8 has its exact bytes in "name_raw" ("path_raw")
beside it, each byte as the code point of the same value.

Exit status 1, after the list, when any plugin is missing or damaged, or an
archive the setup names (fallback-archive=, [Archives]) is missing or
damaged; a missing master alone does not fail.

Examples:
  quillmarsh-cli load-order ~/.config/openmw/openmw.cfg
  quillmarsh-cli load-order "C:\Games\Morrowind\Morrowind.ini" --json
  quillmarsh-cli load-order "Data Files"
)HELP");
    // CLI11 runs the callback once parsing has filled the options, so RunLoadOrder sees their
    // final values.
    command->callback([options] { RunLoadOrder(*options); });
}

void AddConflictsCommand(CLI::App& app) {
    // A separate object from the one load-order uses, so options given to one command can't reach
    // the other; it too lives on through the callback's copy of the pointer.
    auto options = std::make_shared<SetupOptions>();
    CLI::App* command = app.add_subcommand("conflicts", "List the records that several plugins of a setup hold");
    command->add_option("SETUP", options->setup, "An openmw.cfg, a Morrowind.ini or a folder (read only)")
        ->type_name("")
        ->required();
    command->add_option("--plugin", options->plugin, "Only records this plugin holds")->type_name("NAME");
    // The check rejects other words while parsing, so ConflictKindFromName receives one of these
    // three or isn't called at all. The words here must match the names it knows.
    command->add_option("--kind", options->kind, "Only records of this kind")
        ->check(CLI::IsMember({"identical", "override", "conflict"}))
        ->type_name("KIND");
    auto* json = command->add_flag("--json", options->json, "One JSON object per line");
    // Not excluded by --json or --no-trunc: in JSON it adds a "fields" array, in the table it adds
    // lines below the records.
    command->add_flag("--fields", options->fields, "Compare field by field: the fields and their values per plugin");
    auto* noTrunc = command->add_flag("--no-trunc", options->noTrunc, "Show long IDs and lists whole in the table");
    json->excludes(noTrunc);
    AddEncodingOption(*command, options->encoding,
                      "The code page of the plugins' text (default: the setup's encoding=, else cp1252)");
    command->footer(std::string(kSetupHelp) + R"HELP(

Records are the same record when their identity is: type and ID, a topic's
response (INFO) under its topic, an interior cell by name, an exterior cell
by grid. Each record that two or more plugins hold is listed, in load order
of the first plugin holding it, with its kind, over the versions (record
flags and data, byte for byte) in load order:

  identical  every plugin holds the first plugin's version (a repeat: dirt)
  override   every version that differs from the first is the winner's
  conflict   two different changes, or a later plugin that repeats the
             original and so undoes a change; only the last wins in the game

Columns: type, ID (as `list` shows it: an exterior cell, a landscape or a
path grid with its grid, a skill or a magic effect as "#" and its index),
kind, winner (the last plugin), the plugins in load order; then a count per
kind. --json: one object per record: "tag", "type", "id" (as the table
shows it), "id_raw" (the stored ID, as in `list --json`), "kind", "plugins" (in
load order), "winner", and "subrecords": one {"tag", "index", "differs"} per
subrecord (the index-th with that tag), "differs" naming each plugin whose
subrecord differs from the previous plugin's; a "(flags)" row when the
record flags differ; in a cell, one {"tag": "FRMR", "index", "reference":
{"master", "number"}, "differs", "changes"} per reference, matched by the
file it belongs to and its number whatever its place, "changes" saying what
each plugin of "differs" does to it ("added", "removed", "moved",
"changed"); a plugin whose cell lacks a reference leaves it as it was. A
topic's response (INFO) adds "topic" and "info_id" (its INAM); the table
shows it as "Topic: text". A plugin that holds a record twice counts with
its last.

--fields compares field by field, by the fields' names: with --json each
object adds "fields": one {"path", "values", "differs"} per field, "path" as
"data.chop_min" or "references[Morrowind.esm:1234].translation" (a
reference by its file and number), "values" each plugin's value by plugin
name (numbers as numbers, enumerations and flags by name with their number,
text as text; a plugin whose version lacks the field is left out),
"differs" the plugins whose value differs from the previous plugin's. The
table lists under each record the fields that some plugin changes, with
every plugin's value.

The plugins' problems go to standard error. Exit status 1, after the list,
when any plugin is missing or damaged; a damaged plugin's records before the
damage take part.

Examples:
  quillmarsh-cli conflicts ~/.config/openmw/openmw.cfg --kind conflict
  quillmarsh-cli conflicts Morrowind.ini --plugin MyMod.esp --json
  quillmarsh-cli conflicts openmw.cfg --kind conflict --fields
)HELP");
    command->callback([options] { RunConflicts(*options); });
}

}  // namespace qm::cli
