// merge-objects SETUP: the records of things and rules that several plugins
// of a setup change, merged field by field so that every plugin's change
// counts, written as one plugin that loads last.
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
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "records/record_key.h"
#include "setup/leveled_merge.h"
#include "setup/merged_objects.h"

namespace qm::cli {
namespace {

using setup::LoadOrder;
using setup::MergedObject;
using setup::ObjectField;

// All three hold the words as typed. An empty `types` means every type that can be merged, not
// none; RunMergeObjects fills it in.
struct MergeObjectsOptions : SetupMergeOptions {
    std::vector<std::string> types;
    std::vector<std::string> excludeTypes;
    std::vector<std::string> excludeRecords;
};

// Returns the tag unchanged, so it can wrap the value where it is used. `option` only opens the
// message, so that the same check serves --type and --exclude-type and the user sees which of them
// was wrong.
std::string CheckedTag(const std::string& tag, const char* option) {
    if (!setup::IsMergedObjectTag(tag)) {
        // Built only on failure: the known tags with a space before each but the first.
        std::string known;
        for (const std::string& t : setup::MergedObjectTags())
            known += (known.empty() ? "" : " ") + t;
        throw UsageError(std::string(option) + ": \"" + tag + "\" is no type merge-objects merges (" + known + ")");
    }
    return tag;
}

// Only the ID goes through `encoding`; the paths, values and plugin names are passed on as UTF-8.
// `from` and `conflict` are indices into order.plugins, so `order` must be the load order the
// objects were merged from.
void AppendMergedJson(std::string& line, const MergedObject& object, const LoadOrder& order, TextEncoding encoding) {
    line.append("{\"tag\":");
    AppendJsonString(line, object.tag);
    line.append(",\"id\":");
    AppendJsonText(line, object.id, encoding);
    line.append(",\"sources\":[");
    for (size_t i = 0; i < object.sources.size(); ++i) {
        line.append(i ? "," : "");
        AppendJsonUtf8(line, order.plugins[object.sources[i]].name);
    }
    line.append("],\"fields\":[");
    for (size_t f = 0; f < object.fields.size(); ++f) {
        const ObjectField& field = object.fields[f];
        // The separating comma and the start of the field's object are one literal, which keeps
        // the first field free of a comma.
        line.append(f ? ",{\"path\":" : "{\"path\":");
        AppendJsonUtf8(line, field.path);
        line.append(",\"value\":");
        AppendJsonUtf8(line, field.value);
        line.append(",\"from\":");
        AppendJsonUtf8(line, order.plugins[field.from].name);
        // Always written, so a field without a conflict has "conflict":[] and a reader need not
        // test for the key. The plugin whose value was taken stands under "from".
        line.append(",\"conflict\":[");
        for (size_t c = 0; c < field.conflict.size(); ++c) {
            line.append(c ? "," : "");
            AppendJsonUtf8(line, order.plugins[field.conflict[c]].name);
        }
        line.append("]}");
    }
    line.append("]}\n");
}

// Only exactly 1 takes the singular: 0 gives "0 conflicts", 1 gives "1 conflict".
std::string Counted(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Needs no load order, unlike the JSON form, since it gives numbers and no plugin names. A record
// held by three plugins with two decided fields, one of them in conflict, ends in ": 3 plugins, 2
// fields, 1 conflict".
void AppendMergedLine(std::string& line, const MergedObject& object, TextEncoding encoding) {
    line.append(object.tag).append(" ");
    AppendNameText(line, DecodeToUtf8(object.id, encoding));
    line.append(": ").append(Counted(object.sources.size(), "plugin", "plugins"));
    line.append(", ").append(Counted(object.fields.size(), "field", "fields"));
    line.append(", ").append(Counted(object.Conflicts(), "conflict", "conflicts")).append("\n");
}

// The types are settled before the setup is opened, so a wrong --type or --exclude-type fails at
// once. The --exclude-record values have to wait, because their IDs need the setup's encoding.
void RunMergeObjects(const MergeObjectsOptions& options) {
    setup::ObjectMergeOptions merge;
    for (const std::string& tag : options.types)
        merge.types.push_back(CheckedTag(tag, "--type"));
    // Has to come before the exclusions: --exclude-type alone then takes away from the full set.
    // If it came after them, --type WEAP --exclude-type WEAP would empty the list and then bring
    // back every type, where now it ends in the error below.
    if (merge.types.empty())
        merge.types = setup::MergedObjectTags();
    // std::erase removes every equal element, so a type given twice with --type goes completely.
    // Excluding a type that was not chosen changes nothing.
    for (const std::string& tag : options.excludeTypes)
        std::erase(merge.types, CheckedTag(tag, "--exclude-type"));
    if (merge.types.empty())
        throw UsageError("--type and --exclude-type leave no type to merge");

    SetupMerge started = StartSetupMerge(
        options, setup::DefaultMergedObjectsPath, [](const setup::SetupPlugin& plugin) { return plugin.mergedObjects; },
        "merged-objects");
    // A reference into `started`, which must outlive it; started.out is also needed until the end.
    LoadOrder& order = started.order;
    // Moved and not copied, so from here on the exclusions are read from merge.excluded and no
    // longer from `started`.
    merge.excluded = std::move(started.excluded);
    const TextEncoding encoding = started.encoding;
    merge.encoding = encoding;
    std::vector<std::pair<std::string, std::string>> leftOut;  // tag, folded ID
    for (const std::string& record : options.excludeRecords) {
        // The first colon must be at index 4, right after a four-character tag; without a colon,
        // find gives npos, which fails the same test. A size of 5 means the ID is empty.
        // "WEAP:iron_dagger" has its colon at 4 and 16 characters, so it passes and the ID starts
        // at 5. Later colons belong to the ID.
        const size_t colon = record.find(':');
        if (colon != 4 || record.size() == 5)
            throw UsageError("--exclude-record: \"" + record + "\" is not TAG:ID (WEAP:iron_dagger)");
        std::string tag = record.substr(0, 4);  // in any letter case, as the IDs
        // Changes ASCII letters only, whatever the locale: 'w' (119) becomes 'W' (87), and the
        // underscore in "npc_" stays as it is.
        std::transform(tag.begin(), tag.end(), tag.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
        // The ID is encoded before it is folded, because the records' IDs are folded in the
        // setup's encoding too. The tag is not checked against the known types; one that fits no
        // record leaves nothing out.
        leftOut.emplace_back(tag, FoldedId(EncodedFromUtf8(record.substr(5), encoding, "--exclude-record")));
    }

    std::vector<MergedObject> objects;
    try {
        // As in merge-lists, the setup is checked before anything is merged from it, and file
        // errors end the command as a CommandFailure.
        const setup::RecordIndex index = setup::RecordIndex::Build(order);
        RefuseIncompleteSetup(order, merge.excluded, options.setup);
        objects = setup::MergeObjects(order, index, merge);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    // Tag and ID must both match, so WEAP:ring leaves a CLOT record named ring alone. The record
    // has been merged by now; clearing `needed` keeps it out of the printed output and the count,
    // while it stays in the vector.
    for (MergedObject& object : objects)
        if (std::find(leftOut.begin(), leftOut.end(), std::pair{object.tag, FoldedId(object.id)}) != leftOut.end())
            object.needed = false;

    // Printed and flushed before the plugin is written, so the listing is out even if writing
    // fails.
    StandardOutput output;
    size_t count = 0;
    for (const MergedObject& object : objects) {
        if (!object.needed)
            continue;
        ++count;
        if (options.json)
            AppendMergedJson(output.text(), object, order, encoding);
        else
            AppendMergedLine(output.text(), object, encoding);
        output.LineDone();
    }
    output.Flush();

    // Taken after the exclusions have cleared `needed`, as the summary pairs this number with the
    // count of records printed above.
    const size_t plugins = setup::ContributingPlugins(objects).size();
    const std::string summary = MergeSummary(count, "merged record", "merged records", plugins);
    // `objects` is handed over whole, with the left-out records still in it and marked. The lambda
    // refers to locals of this function and must not be kept beyond the call.
    FinishSetupMerge(options, started.out, summary, [&](const AtomicWriteOptions& writeOptions, int64_t now) {
        setup::WriteMergedObjectsPlugin(started.out, order, objects, now, writeOptions);
    });
}

}  // namespace

// The options live in a shared_ptr because parsing and the callback come after this function has
// returned, when a local object would be gone.
void AddMergeObjectsCommand(CLI::App& app) {
    auto options = std::make_shared<MergeObjectsOptions>();
    CLI::App* command = app.add_subcommand(
        "merge-objects", "Merge the objects that several plugins of a setup change, field by field, into one plugin");
    AddSetupMergeLeadingOptions(*command, *options,
                                "The plugin to write (default: \"Merged Objects.esp\" in the setup's last data folder)");
    // No default is stored here: the vector stays empty unless the option is given, and that
    // emptiness is what RunMergeObjects tests.
    command->add_option("--type", options->types, "Merge only records of this type (repeatable; default: all listed below)")
        ->type_name("TAG");
    command->add_option("--exclude-type", options->excludeTypes, "Leave records of this type as the game has them")
        ->type_name("TAG");
    AddExcludePluginOption(*command, *options);
    command->add_option("--exclude-record", options->excludeRecords, "Leave this record as the game has it")
        ->type_name("TAG:ID");
    AddSetupMergeTrailingOptions(*command, *options, "One JSON object per merged record");
    // The list of types here is typed by hand, while the code asks setup::MergedObjectTags; a type
    // added there must be added to this text as well.
    command->footer(R"HELP(SETUP is an openmw.cfg, a Morrowind.ini or a folder, read as `load-order`
reads it.

In the game only the last plugin's version of a record counts. For each
record of the types below that two or more plugins hold, this builds the
record the player would get if every plugin's change applied:
  ACTI ALCH APPA ARMO BODY BOOK BSGN CLAS CLOT CONT CREA DOOR ENCH FACT GLOB
  GMST INGR LIGH LOCK MGEF MISC NPC_ PROB RACE REGN REPA SKIL SNDG SOUN SPEL
  STAT WEAP.
  - a plugin's change is the difference, field by field (the fields `show`
    lists), between its version and its parent's: the version of the last
    of its own masters that holds the record; a plugin none of whose
    masters holds it compares with the first holder's version;
  - a field takes the value of the last plugin that changed it; two plugins
    that changed it to different values, neither a master of the other, are
    a conflict: the later wins and both are named. The record flags
    (blocked, persistent) are fields too; IDs compare without regard to
    letter case. A subrecord the schema does not know is one value of all
    its bytes;
  - inventories (NPCO: counts of items) and spell lists (NPCS) merge as
    merge-lists merges leveled lists: what a plugin adds or removes against
    its parent applies, once when plugins with the same parent make the
    same change; a faction's reactions are fields by faction; lists whose
    order is their meaning (AI packages, travel destinations, effects,
    body-part slots, rank names) are taken whole from the last plugin that
    changed them;
  - a record the last plugin deletes stays deleted; a merged record equal
    to the last plugin's version needs no record.

OUT lists as masters every plugin that holds a merged record, with its
size, and holds the merged records only: load it last, and make it again
when a plugin changes. It is dated after every plugin it merges. A plugin
whose header says it is such a result (or a merged-lists plugin), whatever
its name, takes no part; OUT may replace one (with --force), and is refused
when it is another plugin of the setup or has its name. A missing or
damaged plugin stops the merge unless it is left out with --exclude-plugin.

Output: one line per merged record: type, ID, the plugins holding it, the
fields the merge decided and how many of them are conflicts. --json: one
object per record with "tag", "id", "sources" and "fields" ({"path",
"value", "from", "conflict": the other plugins that changed it}). A summary
goes to standard error.

Examples:
  quillmarsh-cli merge-objects ~/.config/openmw/openmw.cfg --dry-run
  quillmarsh-cli merge-objects Morrowind.ini -o "Merged Objects.esp" --force
  quillmarsh-cli merge-objects "Data Files" --type WEAP --type ARMO --exclude-record WEAP:iron_dagger --json
)HELP");
    // Copies the shared_ptr, not the options, so the run sees the values that parsing stored.
    command->callback([options] { RunMergeObjects(*options); });
}

}  // namespace qm::cli
