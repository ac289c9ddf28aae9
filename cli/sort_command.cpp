// sort SETUP: the setup's plugins sorted by rules files of the community's
// form, with what the rules say about them; --write puts the new order into
// the setup (sorting/order_writing.h).
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/encoding_option.h"
#include "cli/output_file.h"
#include "cli/setup_reading.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "cli/terminal_width.h"
#include "cli/text_table.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "setup/utc_time.h"
#include "sorting/order_writing.h"
#include "sorting/rules_files.h"
#include "sorting/sorter.h"

namespace qm::cli {
namespace {

namespace fs = std::filesystem;
using sorting::RuleMessage;
using sorting::SortResult;

struct SortOptions {
    std::string setup;
    // When empty, RunSort asks DefaultRulesFiles for the rules instead.
    std::vector<std::string> rules;
    bool json = false;
    bool write = false;
    bool noTrunc = false;
    // Left unset unless given; reading and writing the setup then both fall back to
    // kDefaultEncoding.
    std::optional<TextEncoding> encoding;
};

// These titles serve the text output, while the JSON takes its names from RuleKindName. A new kind
// that appears in messages therefore needs a case here too.
std::string KindTitle(sorting::RuleKind kind) {
    switch (kind) {
    case sorting::RuleKind::Note: return "[Note]";
    case sorting::RuleKind::Conflict: return "[Conflict]";
    case sorting::RuleKind::Requires: return "[Requires]";
    case sorting::RuleKind::Patch: return "[Patch]";
    default: return "";
    }
}

// `plugins` holds indices into order.plugins and its sequence is kept: with plugins A, B, C the
// indices 2, 0 give C, A. Each index must be in range, since operator[] does not check it.
std::vector<std::string> NamesOf(const setup::LoadOrder& order, const std::vector<int>& plugins) {
    std::vector<std::string> names;
    for (int p : plugins)
        names.push_back(order.plugins[static_cast<size_t>(p)].name);
    return names;
}

// The comma goes before each name but the first, so an empty list gives [] and no comma trails.
void AppendNames(std::string& out, const std::vector<std::string>& names) {
    out.push_back('[');
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        AppendJsonUtf8(out, names[i]);
    }
    out.push_back(']');
}

std::string DateText(int64_t seconds) { return setup::UtcText(seconds, "%Y-%m-%d %H:%M:%S"); }

// Builds one object on a single line. `written` is null when the setup was not written, and
// "dates" is then absent; after a write that changed no date it is an empty array, so a reader can
// tell the two cases apart.
void WriteJson(const setup::LoadOrder& order, const SortResult& result, const sorting::RulesBase& base,
               const sorting::OrderWritten* written, StandardOutput& out) {
    std::string& line = out.text();
    line.append("{\"order\":");
    AppendNames(line, NamesOf(order, result.order));
    line.append(",\"moved\":");
    AppendNames(line, NamesOf(order, result.moved));
    line.append(",\"messages\":[");
    for (size_t i = 0; i < result.messages.size(); ++i) {
        const RuleMessage& message = result.messages[i];
        line.append(i > 0 ? ",{\"kind\":" : "{\"kind\":");
        AppendJsonUtf8(line, sorting::RuleKindName(message.kind));
        line.append(",\"plugins\":");
        AppendNames(line, NamesOf(order, message.plugins));
        line.append(",\"text\":");
        AppendJsonUtf8(line, message.text);
        line.append(",\"rule\":");
        AppendJsonUtf8(line, base.Where(message.place));
        line.push_back('}');
    }
    line.push_back(']');
    if (written) {
        line.append(",\"dates\":[");
        for (size_t i = 0; i < written->dates.size(); ++i) {
            const sorting::DateChange& change = written->dates[i];
            line.append(i > 0 ? ",{\"plugin\":" : "{\"plugin\":");
            AppendJsonUtf8(line, change.plugin);
            line.append(",\"from\":");
            AppendJsonUtf8(line, DateText(change.from));
            line.append(",\"to\":");
            AppendJsonUtf8(line, DateText(change.to));
            line.push_back('}');
        }
        line.append("]");
    }
    line.append("}\n");
    out.LineDone();
}

// These values are column positions in WriteText's table, so their order must match its
// initializer. The enum is unscoped so that they convert to size_t without a cast.
enum SortColumn : size_t { kNumber, kCurrent, kProposed };

// Row i pairs the plugin now at position i with the one proposed for it. With plugins A, B, C, a
// result order of 1, 2, 0 and plugin 0 moved, the rows read A and B, B and C, C and "* A", and the
// line after them says that 1 of 3 plugins move.
void WriteText(const setup::LoadOrder& order, const SortResult& result, const sorting::RulesBase& base,
               const SortOptions& options, StandardOutput& out) {
    // Indexed by plugin, not by row, which is why the rows look it up through the proposed index.
    std::vector<bool> moved(order.plugins.size(), false);
    for (int p : result.moved)
        moved[static_cast<size_t>(p)] = true;
    TextTable table{{"#", Align::Right}, {"Current"}, {"Proposed (* moved)"}};
    // Widths must be settled before the titles are written. The proposed column holds the same
    // names in another order, so measuring them in the current order is enough; the extra 2 is
    // room for the "* " or blank marker.
    for (size_t i = 0; i < order.plugins.size(); ++i) {
        table.Fit(kNumber, std::to_string(i).size());
        table.Fit(kCurrent, NameWidth(order.plugins[i].name));
        table.Fit(kProposed, 2 + NameWidth(order.plugins[i].name));
    }
    // SIZE_MAX lifts the line limit for --no-trunc. The number column is not among those named for
    // fitting.
    table.FitLine(options.noTrunc ? SIZE_MAX : TableLineWidth(), {kCurrent, kProposed}, 12);
    table.AppendTitles(out.text());
    for (size_t i = 0; i < order.plugins.size(); ++i) {
        const std::string number = std::to_string(i);
        // result.order must have an entry for each plugin, as the row number indexes it directly.
        const size_t proposed = static_cast<size_t>(result.order[i]);
        table.AppendCell(out.text(), kNumber, number, number.size());
        table.AppendNameCell(out.text(), kCurrent, order.plugins[i].name);
        table.AppendNameCell(out.text(), kProposed, (moved[proposed] ? "* " : "  ") + order.plugins[proposed].name);
        out.LineDone();
    }
    out.text().append(result.changed() ? std::to_string(result.moved.size()) + " of " +
                                             std::to_string(order.plugins.size()) + " plugins move\n"
                                       : "The plugins are in order: nothing moves\n");
    for (const RuleMessage& message : result.messages) {
        out.text().append("\n" + KindTitle(message.kind) + " " + base.Where(message.place) + ":");
        for (const std::string& name : NamesOf(order, message.plugins))
            out.text().append(" " + name);
        out.text().append("\n");
        size_t start = 0;
        // Prints each line of the text behind a bar. A text ending in a newline gets a last bar
        // with nothing after it, which is why `start` may equal the size; the empty check keeps a
        // message without text from printing a bar at all.
        while (start <= message.text.size() && !message.text.empty()) {
            const size_t end = message.text.find('\n', start);
            out.text().append("  | ").append(message.text, start, end == std::string::npos ? std::string::npos : end - start).append("\n");
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        out.LineDone();
    }
}

// Reads, sorts, warns, writes and prints, in that order. The result refers to plugins by index
// into `order`, and Where needs `base` to name a rule's place, so both must stay unchanged until
// the output is built.
void RunSort(const SortOptions& options) {
    // The record check is asked for here, unlike in StartSetupMerge, since the damaged flags
    // counted below decide whether --write may go ahead.
    const setup::LoadOrder order = ReadSetup(options.setup, true, options.encoding);
    std::vector<fs::path> rulesFiles;
    for (const std::string& rules : options.rules)
        rulesFiles.push_back(PathFromText(rules));
    // Any --rules option replaces the default search; the two sources are not combined.
    if (rulesFiles.empty()) {
        const sorting::RulesFiles found = sorting::DefaultRulesFiles(PathFromText(options.setup));
        if (found.found.empty())
            throw CommandFailure("no rules found: looked for mlox_base.txt and mlox_user.txt in \"" +
                                 PathText(found.lookedIn[0]) + "\" and \"" + PathText(found.lookedIn[1]) +
                                 "\"; give --rules FILE");
        rulesFiles = found.found;
    }
    sorting::RulesBase base;
    try {
        base = sorting::ReadRulesFiles(rulesFiles);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    const SortResult result = sorting::SortPlugins(base, sorting::SortInputOf(order));
    // The list holds pointers so that neither vector is copied. Warnings from reading the rules
    // come before those from sorting.
    for (const std::vector<sorting::RuleWarning>* warnings : std::initializer_list<const std::vector<sorting::RuleWarning>*>{&base.warnings, &result.warnings})
        for (const sorting::RuleWarning& warning : *warnings)
            std::fprintf(stderr, "quillmarsh-cli: warning: %s: %s\n", base.Where(warning.place).c_str(), warning.text.c_str());
    for (const setup::SetupPlugin& plugin : order.plugins)
        for (const std::string& problem : plugin.problems)
            std::fprintf(stderr, "quillmarsh-cli: %s: %s\n", plugin.name.c_str(), problem.c_str());

    size_t bad = 0;
    // The || yields one bool, added as 0 or 1, so a plugin that is both missing and damaged counts
    // once.
    for (const setup::SetupPlugin& plugin : order.plugins)
        bad += plugin.missing || plugin.damaged;
    const std::string incomplete = std::to_string(bad) + " plugin" + (bad == 1 ? " is" : "s are") +
                                   " missing or damaged in \"" + options.setup + "\"";
    // Stays empty without --write or when a plugin is bad. The output code below relies on this to
    // leave out dates and configuration lines.
    std::optional<sorting::OrderWritten> written;
    // Writing comes before the output because the output reports what was changed; if it throws,
    // neither table nor JSON is printed. The `true` stands where the merge commands pass --force,
    // as the order goes into a setup that already exists.
    if (options.write && bad == 0)
        WriteOutput(true, [&](const AtomicWriteOptions& writeOptions) {
            written = sorting::WriteLoadOrder(order, result.order, writeOptions, options.encoding.value_or(kDefaultEncoding));
        });

    StandardOutput out;
    if (options.json)
        WriteJson(order, result, base, written ? &*written : nullptr, out);
    else
        WriteText(order, result, base, options, out);
    // WriteJson has already given the dates, and further text after its object would no longer
    // parse as one JSON value.
    if (written && !options.json) {
        out.text().append("\n");
        for (const sorting::DateChange& change : written->dates)
            out.text().append("Date of " + change.plugin + ": " + DateText(change.from) + " -> " + DateText(change.to) + "\n");
        const std::string config = PathText(order.source.path);
        // A folder setup has no configuration file to report on, so this line is left out for it.
        if (order.source.kind != setup::SetupKind::Folder)
            out.text().append(written->configurationChanged ? "Wrote the new order to " + config + "\n"
                                                            : config + " already holds this order\n");
        if (!written->configurationChanged && written->dates.empty())
            out.text().append("Nothing changed\n");
    }
    out.Flush();
    // Thrown after the flush, so the sorted order is still shown when plugins are bad. With
    // --write the message adds that the order was not written.
    if (bad > 0)
        throw CommandFailure(options.write ? incomplete + "; the order is not written" : incomplete);
}

}  // namespace

void AddSortCommand(CLI::App& app) {
    // Shared with the callback, which runs during parsing, after this function has returned; the
    // options bound below refer to its fields.
    auto options = std::make_shared<SortOptions>();
    CLI::App* command = app.add_subcommand("sort", "Sort a setup's plugins by rules files (mlox_base.txt, mlox_user.txt)");
    command->add_option("SETUP", options->setup, "An openmw.cfg, a Morrowind.ini or a folder")->type_name("")->required();
    // A list option in CLI11 can go on collecting the words that follow it. With extra arguments
    // off, each --rules takes one file, and several files need the option repeated.
    command->add_option("--rules", options->rules, "A rules file; several are read in the order given, the first wins")
        ->type_name("FILE")
        ->allow_extra_args(false);
    auto* json = command->add_flag("--json", options->json, "One JSON object: the order, the moved plugins, the messages");
    command->add_flag("--write", options->write, "Put the proposed order into the setup");
    auto* noTrunc = command->add_flag("--no-trunc", options->noTrunc, "Show long names whole in the table");
    // --no-trunc shapes the table, which --json does not print, so CLI11 rejects the two together.
    json->excludes(noTrunc);
    AddEncodingOption(*command, options->encoding, "The code page of a Morrowind.ini (default cp1252)");
    command->footer(R"HELP(
SETUP is read as load-order reads it. The rules: each --rules FILE, in the
order given; without --rules, mlox_user.txt then mlox_base.txt from the
setup's folder (a folder setup: the folder itself) or its "mlox" folder. The
community keeps its rules base at github.com/DanaePlays/mlox-rules; nothing
is downloaded.

The order: each plugin after its masters; the [Order] rules in reading order
(a rule that would make a cycle is named on standard error with its file
and line and dropped, so the rule read first wins); Morrowind.esm,
Tribunal.esm, Bloodmoon.esm, then other .esm files; [NearStart] plugins
pulled to the start, [NearEnd] plugins after all others; everything else in
the current order wherever the rules allow it, a plugin the rules do not
name keeping its place; masters (.esm, .omwgame) first. Names match in any
letter case, with the wildcards *, ? and <VER>.

Output: the current and the proposed order side by side ("*" marks the
fewest plugins whose moves give the new order), then the messages: each
[Note] that applies, each [Requires] unmet, each [Conflict] and [Patch] that
applies, with its plugins, its rule's file and line, and its text. Lines of
the rules that are not understood are named on standard error and skipped.
--json: {"order":[...],"moved":[...],"messages":[{"kind","plugins","text",
"rule":"file:line"}]}, with --write also "dates":[{"plugin","from","to"}].

--write: an openmw.cfg gets its content= lines in the new order, every other
line byte for byte; for a Morrowind.ini or a folder, the plugins'
modification dates are set so that the game loads them in the new order (as
few as possible, each printed with its old and new date, nothing else in the
files changed), and a Morrowind.ini's [Game Files] lines are rewritten in
the new order. The configuration is written beside itself, then replaced;
when it already holds the order nothing is touched, so a second --write
changes nothing. A setup with missing or damaged plugins is sorted with them
named, but not written.

Exit status 1 when no rules are found or a rules file cannot be read, when a
plugin is missing or damaged (after the output), or when writing fails.

Examples:
  quillmarsh-cli sort ~/.config/openmw/openmw.cfg --rules mlox_base.txt
  quillmarsh-cli sort "C:\Games\Morrowind\Morrowind.ini" --write
  quillmarsh-cli sort "Data Files" --rules mlox_user.txt --rules mlox_base.txt --json
)HELP");
    // RunSort reports trouble by throwing, and its exceptions pass through this callback to
    // whoever runs the parse.
    command->callback([options] { RunSort(*options); });
}

}  // namespace qm::cli
