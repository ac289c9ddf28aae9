// merge-lists SETUP: the leveled lists that several plugins of a setup hold,
// merged so that every plugin's change counts, written as one plugin that
// loads last.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/encoding_option.h"
#include "cli/json_text.h"
#include "cli/merge_refusals.h"
#include "cli/setup_merge.h"
#include "cli/output_file.h"
#include "cli/setup_reading.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "records/record_key.h"
#include "document/record_types.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "setup/leveled_merge.h"

namespace qm::cli {
namespace {

using setup::LeveledEntry;
using setup::LoadOrder;
using setup::MergedEntry;
using setup::MergedList;

// IDs as typed on the command line, in UTF-8 and any letter case; RunMergeLists encodes and folds
// them before it compares. Everything else a merge takes comes from the base.
struct MergeListsOptions : SetupMergeOptions {
    std::vector<std::string> excludeLists;
};

// A null `from` leaves the "from" key out, which is how removed entries are written: no plugin is
// recorded for them. The ID is still in the setup's encoding and goes through `encoding`, while
// the plugin name is UTF-8 already. Example: {"id":"iron_dagger","level":3,"from":"A.esp"}.
void AppendJsonEntry(std::string& line, const LeveledEntry& entry, TextEncoding encoding, const std::string* from) {
    line.append("{\"id\":");
    AppendJsonText(line, entry.id, encoding);
    line.append(",\"level\":").append(std::to_string(entry.level));
    if (from) {
        line.append(",\"from\":");
        AppendJsonUtf8(line, *from);
    }
    line.push_back('}');
}

// Plugins are held as indices into order.plugins, so `order` must be the same load order the list
// was merged from, with its plugins in the same places.
void AppendMergedJson(std::string& line, const MergedList& list, const LoadOrder& order, TextEncoding encoding) {
    line.append("{\"tag\":");
    AppendJsonString(line, list.tag);
    line.append(",\"id\":");
    AppendJsonText(line, list.id, encoding);
    line.append(",\"sources\":[");
    for (size_t i = 0; i < list.sources.size(); ++i) {
        line.append(i ? "," : "");
        AppendJsonUtf8(line, order.plugins[list.sources[i]].name);
    }
    // Writes a whole member with its leading comma, key and both brackets, so it can only follow
    // another member of the object. It serves "added" and "entries", whose elements carry the
    // index of the plugin they came from.
    const auto entries = [&](const char* name, const std::vector<MergedEntry>& merged) {
        line.append(",\"").append(name).append("\":[");
        for (size_t i = 0; i < merged.size(); ++i) {
            line.append(i ? "," : "");
            AppendJsonEntry(line, merged[i].entry, encoding, &order.plugins[merged[i].from].name);
        }
        line.push_back(']');
    };
    // Closes the "sources" array, open since before the lambda was defined; the lambda writes
    // nothing until it is called below.
    line.push_back(']');
    entries("added", list.added);
    // Written by hand, since `removed` holds plain LeveledEntry values without a plugin index and
    // so does not fit the lambda.
    line.append(",\"removed\":[");
    for (size_t i = 0; i < list.removed.size(); ++i) {
        line.append(i ? "," : "");
        AppendJsonEntry(line, list.removed[i], encoding, nullptr);
    }
    line.push_back(']');
    entries("entries", list.entries);
    line.append(",\"chance_none\":").append(std::to_string(list.chanceNone));
    line.append(",\"flags\":").append(std::to_string(list.flags));
    line.append("}\n");
}

// Each entry brings its own leading space, so an empty vector gives an empty string and the caller
// needs no separator. With sign '+', the entry iron_dagger at level 3 becomes " +iron_dagger@3".
std::string EntriesText(const std::vector<LeveledEntry>& entries, char sign, TextEncoding encoding) {
    std::string text;
    for (const LeveledEntry& e : entries)
        text.append(" ").append(1, sign).append(DecodeToUtf8(e.id, encoding)).append("@").append(std::to_string(e.level));
    return text;
}

// A list of 12 entries that gains one and loses one ends up as "LEVI random_weapon: 12 entries,
// chance none 50, flags 1; +iron_dagger@3 -iron_club@1 (from A.esp, B.esp)". The count is that of
// the merged result, while the signed entries are only the differences.
void AppendMergedLine(std::string& line, const MergedList& list, const LoadOrder& order, TextEncoding encoding) {
    // EntriesText takes plain entries, so the additions are copied without their plugin index; the
    // text form does not tell which plugin an entry came from.
    std::vector<LeveledEntry> added;
    for (const MergedEntry& e : list.added)
        added.push_back(e.entry);
    line.append(list.tag).append(" ").append(DecodeToUtf8(list.id, encoding));
    line.append(": ").append(std::to_string(list.entries.size())).append(" entries, chance none ");
    line.append(std::to_string(list.chanceNone)).append(", flags ").append(std::to_string(list.flags)).append(";");
    line.append(EntriesText(added, '+', encoding)).append(EntriesText(list.removed, '-', encoding));
    line.append(" (from");
    for (size_t i = 0; i < list.sources.size(); ++i) {
        line.append(i ? ", " : " ");
        AppendNameText(line, order.plugins[list.sources[i]].name);
    }
    line.append(")\n");
}

// Merges first, prints second and writes last. Unreadable lists are counted on the way, but they
// stop the command only after the lists have been printed, so the user still sees what the merge
// would give.
void RunMergeLists(const MergeListsOptions& options) {
    // `order` and `excluded` below are references into this object, so it has to live until the
    // function ends. The lambda tells by the plugin's mergedLists flag which plugins are earlier
    // results.
    SetupMerge merge = StartSetupMerge(
        options, setup::DefaultMergedListsPath, [](const setup::SetupPlugin& plugin) { return plugin.mergedLists; },
        "merged-lists");
    LoadOrder& order = merge.order;
    const std::vector<bool>& excluded = merge.excluded;
    const TextEncoding encoding = merge.encoding;
    // Brought to the form the comparison below uses: first the setup's encoding, as list.id is
    // stored in it, then folded. Folding the UTF-8 text instead could miss IDs with letters
    // outside ASCII.
    std::vector<std::string> leftOutLists;
    for (const std::string& id : options.excludeLists)
        leftOutLists.push_back(FoldedId(EncodedFromUtf8(id, encoding, "--exclude-list")));

    std::vector<MergedList> lists;
    try {
        // The check for missing or damaged plugins stands between building the index and merging,
        // so no list is merged from an incomplete setup. A FileError from any of the three steps
        // leaves as a CommandFailure with the same text.
        const setup::RecordIndex index = setup::RecordIndex::Build(order);
        RefuseIncompleteSetup(order, excluded, options.setup);
        lists = setup::MergeLeveledLists(order, index, excluded);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    size_t unreadable = 0;
    for (MergedList& list : lists) {
        // The list stays in the vector with `needed` cleared, and the printing loop passes over
        // it. The `continue` also skips the report and the count of unreadable versions, which is
        // how --exclude-list lets a merge go on past a list that cannot be read. An ID that
        // matches no list has no effect.
        if (std::find(leftOutLists.begin(), leftOutLists.end(), FoldedId(list.id)) != leftOutLists.end()) {
            list.needed = false;
            continue;
        }
        for (const setup::UnreadableVersion& version : list.unreadable)
            std::fprintf(stderr, "quillmarsh-cli: %s: %s \"%s\" cannot be read as the game reads it (%s); the list is not merged\n",
                         order.plugins[version.plugin].name.c_str(), list.tag.c_str(),
                         DecodeToUtf8(list.id, encoding).c_str(), version.problem.c_str());
        // Adds 0 or 1, so it counts lists and not versions: a list that three plugins hold in
        // unreadable form gives three messages but counts once.
        unreadable += !list.unreadable.empty();
    }

    // The lines go to standard output and are flushed before the failure below can be thrown and
    // before the plugin is written.
    StandardOutput output;
    size_t count = 0;
    for (const MergedList& list : lists) {
        if (!list.needed)
            continue;
        ++count;
        if (options.json)
            AppendMergedJson(output.text(), list, order, encoding);
        else
            AppendMergedLine(output.text(), list, order, encoding);
        output.LineDone();
    }
    output.Flush();

    // Must come after the loop that clears `needed`, so that the lists passed in carry the user's
    // exclusions. The summary's list count is likewise the number of lines printed.
    const size_t plugins = setup::ContributingPlugins(lists).size();
    const std::string summary = MergeSummary(count, "merged list", "merged lists", plugins);
    if (unreadable > 0)
        throw CommandFailure(std::to_string(unreadable) + (unreadable == 1 ? " leveled list" : " leveled lists") +
                             " cannot be merged; nothing written: leave out the plugins named above with "
                             "--exclude-plugin NAME, or the lists with --exclude-list ID");
    // The callback receives all of `lists`, including those with `needed` cleared. It captures
    // locals by reference, so it may only be called while this function runs.
    FinishSetupMerge(options, merge.out, summary, [&](const AtomicWriteOptions& writeOptions, int64_t now) {
        setup::WriteMergedListsPlugin(merge.out, order, lists, now, writeOptions);
    });
}

}  // namespace

// CLI11 fills the options while parsing, after this function has returned. They are therefore held
// by a shared_ptr, which the callback at the end copies and so keeps alive as long as the command.
void AddMergeListsCommand(CLI::App& app) {
    auto options = std::make_shared<MergeListsOptions>();
    CLI::App* command = app.add_subcommand(
        "merge-lists", "Merge the leveled lists that several plugins of a setup change into one plugin");
    // CLI11 shows options in the order they are added, so the order of these calls is the order in
    // the help.
    AddSetupMergeLeadingOptions(*command, *options,
                                "The plugin to write (default: \"Merged Lists.esp\" in the setup's last data folder)");
    // The vector target allows the option to be repeated, one ID after another.
    command->add_option("--exclude-list", options->excludeLists, "Leave this list (by ID) as the game has it")
        ->type_name("ID");
    AddExcludePluginOption(*command, *options);
    AddSetupMergeTrailingOptions(*command, *options, "One JSON object per merged list");
    // A raw string, so quotes and line breaks stand as they will be printed. The merging rules in
    // it describe what setup::MergeLeveledLists does and have to change along with it.
    command->footer(R"HELP(SETUP is an openmw.cfg, a Morrowind.ini or a folder, read as `load-order`
reads it.

In the game only the last plugin's version of a leveled list (LEVI items,
LEVC creatures) counts. For each list two or more plugins hold, this builds
the list the player would get if every plugin's change applied:
  - entries are (ID, level) pairs, IDs without regard to letter case; the
    same ID at two levels is two entries, and an entry may repeat;
  - the first plugin holding the list gives the start; each later one
    applies its change against its parent, the version of the last of its
    own masters that holds the list: entries it removed go, entries it
    added come. Plugins with the same parent make a change once: per
    entry, the largest addition and the largest removal among them (the
    same fix in two mods counts once); changes along a chain of masters
    add up. A plugin none of whose masters holds the list only adds what
    the merged list lacks;
  - chance none and the flags come from the last plugin that changed them
    against its parent (a plugin without parent sets its own);
  - a list the last plugin deletes stays deleted; a plugin that holds a
    list again after a deletion starts it afresh;
  - a list whose result is the last plugin's version needs no record.
Entries are written by level, then in the order they came.

OUT lists as masters every plugin that holds a merged list, with its size,
and holds the merged lists only: load it last, and make it again when a
plugin changes. It is dated after every plugin it merges (also when it
replaces an earlier one). A plugin whose header says it is such a result,
whatever its name, takes no part; OUT may replace one (with --force), and is
refused when it is another plugin of the setup or has its name. A missing or
damaged plugin stops the merge unless it is left out with --exclude-plugin.
A list that a plugin holds in a form the game does not read as stored (a
DATA that is not 4 bytes, an INTV that is not 2, INDX and the entries
disagreeing, an entry of the other kind of list, ...) is named with its
plugin and not merged, and nothing is written (status 1), unless the plugin
or the list is left out.

Output: one line per merged list: type, ID, entry count, chance none,
flags, then what the merge adds (+ID@level) and removes (-ID@level) against
the last plugin's version, and the plugins holding it. --json: one object
per list with "tag", "id", "sources", "added" and "entries" ({"id",
"level", "from"}), "removed" ({"id", "level"}), "chance_none", "flags".
A summary goes to standard error.

Examples:
  quillmarsh-cli merge-lists ~/.config/openmw/openmw.cfg --dry-run
  quillmarsh-cli merge-lists Morrowind.ini -o "Merged Lists.esp" --force
  quillmarsh-cli merge-lists "Data Files" --exclude-plugin Old.esp --exclude-list random_weapon --json
)HELP");
    command->callback([options] { RunMergeLists(*options); });
}

}  // namespace qm::cli
