// merge3 BASE OURS THEIRS -o OUT: a three-way merge of plugins (or their
// JSON), for git's merge driver. Records are matched by identity
// (records/record_key.h). A record changed on one side takes that side; one
// changed on both is merged field by field (three_way_merge.h). A field
// changed on both sides to different values is a conflict: OUT holds ours,
// each is named with its three values, and the exit status is 1. OUT is in
// OURS' form: a plugin, or JSON when OURS is JSON.
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/convert_io.h"
#include "cli/encoding_option.h"
#include "cli/output_file.h"
#include "cli/plugin_json.h"
#include "cli/record_json.h"
#include "cli/three_way_merge.h"
#include "records/decoded_record.h"
#include "platform/path_text.h"
#include "records/record_key.h"

namespace qm::cli {
namespace {

using ordered = nlohmann::ordered_json;

// Filled by CLI11 through references while it parses, then read by RunMerge3.
struct Merge3Options {
    std::string base, ours, theirs;
    OutputOptions output;
    TextEncoding encoding = kDefaultEncoding;
};

// One input, read whole. `records` and `keys` run in parallel: keys[i] names records[i]. `byKey`
// holds indexes into both, so neither may be reordered after Load.
struct Version {
    std::vector<RawRecord> records;
    std::vector<std::string> keys;        // each record's identity, in file order
    std::map<std::string, size_t> byKey;  // identity -> index
    bool json = false;
};

// Reads a plugin or its JSON and gives each record a key that is meant to match the same record in
// the other two versions. The three files may differ in form, since each is recognized by itself.
Version Load(const std::string& name, TextEncoding encoding) {
    ConvertInput input = ConvertInput::Open(name);
    Version version;
    version.json = input.IsJson();
    version.records = ReadAllRecords(input, encoding);
    // All records are in memory by now. The file is closed early because OUT may be one of the
    // inputs, as in the git driver line of the help, where %A is both.
    input.Close();
    // Carries what earlier records say about later ones, as a response's identity depends on its
    // topic. The records must therefore be visited in file order.
    TopicContext topics;
    std::map<std::string, int> seen;
    for (size_t i = 0; i < version.records.size(); ++i) {
        const RawRecord& record = version.records[i];
        std::string key;
        if (!BuildRecordKey(record.tag, record.data, topics, key))
            key = record.tag;  // the header, and records that lack their key
        // Comes after the key is built, so that a record's key depends on the records before it
        // and not on itself.
        topics.Passed(record.tag, record.data);
        // A file that holds one record twice keeps both, in turn.
        if (const int n = seen[key]++; n > 0)
            key += "#" + std::to_string(n);
        // The map takes a copy of the key first; the next line moves the string away.
        version.byKey.emplace(key, i);
        version.keys.push_back(std::move(key));
    }
    return version;
}

// Compares the stored bytes and header values without decoding, so records that differ in any byte
// count as changed even if their fields read the same.
bool Same(const RawRecord& a, const RawRecord& b) {
    return a.tag == b.tag && a.flags == b.flags && a.headerWord == b.headerWord && a.data == b.data;
}

// The record as JSON with its fields in the order they are written. A null pointer, for a record
// the base does not have, gives a JSON null.
ordered Fields(const RawRecord* record, TextEncoding encoding) {
    if (!record)
        return ordered();
    std::string text;
    AppendRecordJson(text, records::DecodeRecord(record->tag, record->flags, record->data), encoding);
    return ordered::parse(text);
}

// The tag and the quoted name, for messages. Dumping and parsing again turns the ordered JSON into
// the plain nlohmann::json that JsonRecordName is given.
std::string NameOf(const RawRecord& record, TextEncoding encoding) {
    const ordered fields = Fields(&record, encoding);
    return record.tag + " \"" + JsonRecordName(nlohmann::json::parse(fields.dump())) + "\"";
}

// Returns null when the version has no such record. The pointer leads into version.records and
// holds only while that vector is unchanged.
const RawRecord* Find(const Version& version, const std::string& key) {
    const auto it = version.byKey.find(key);
    return it == version.byKey.end() ? nullptr : &version.records[it->second];
}

// The records to write, in order, and one line of text per conflict. Conflicts do not stop the
// merge, so both are filled together.
struct MergeOutcome {
    std::vector<RawRecord> records;
    std::vector<std::string> conflicts;
};

// A record both sides changed, merged by its fields.
RawRecord MergeFields(const RawRecord* base, const RawRecord& ours, const RawRecord& theirs, TextEncoding encoding,
                      std::vector<std::string>& conflicts) {
    // `base` is null when both sides added the record, and its fields are then a JSON null.
    std::vector<FieldConflict> found;
    const ordered oursFields = Fields(&ours, encoding), theirsFields = Fields(&theirs, encoding);
    ordered merged = MergeRecordFields(Fields(base, encoding), oursFields, theirsFields, found);
    const std::string name = NameOf(ours, encoding);
    for (const FieldConflict& c : found)
        conflicts.push_back("conflict in " + name + ": " + (c.path.empty() ? "the record" : c.path) + ": base " + c.base +
                            ", ours " + c.ours + ", theirs " + c.theirs);
    // When the merge comes out as one side's fields, that side's record is returned as it was
    // read, so its exact bytes survive instead of being rebuilt from JSON.
    if (merged == oursFields)
        return ours;
    if (merged == theirsFields)
        return theirs;
    // A leveled list's count goes with its merged entries.
    for (const char* list : {"items", "creatures"})
        if (merged.contains(list) && merged.contains("count") && merged[list].is_array())
            merged["count"] = merged[list].size();
    // Fields is built from tag, flags and data alone, so the header word is not among the merged
    // fields and is put back from ours; zero is left out.
    nlohmann::json object = nlohmann::json::parse(merged.dump());
    if (ours.headerWord)
        object["qm_header_word"] = ours.headerWord;
    // Merged fields can be valid one by one and still not form a record. That becomes one more
    // conflict for this record, and the rest of the merge goes on.
    try {
        RawRecord built = LosslessRecordFromJson(object, encoding).record;
        return built;
    } catch (const std::exception& e) {
        conflicts.push_back("conflict in " + name + ": the merged fields do not make a record (" + e.what() +
                            "); ours is kept");
        return ours;
    }
}

// Works in two passes: the first settles each record of ours in ours' order, the second inserts
// what only theirs has. `keys` mirrors outcome.records index for index, and each change must be
// made to both.
MergeOutcome Merge(const Version& base, const Version& ours, const Version& theirs, TextEncoding encoding) {
    MergeOutcome outcome;
    std::vector<std::string> keys;
    for (size_t i = 0; i < ours.records.size(); ++i) {
        const std::string& key = ours.keys[i];
        const RawRecord& o = ours.records[i];
        const RawRecord* b = Find(base, key);
        const RawRecord* t = Find(theirs, key);
        const RawRecord* result = &o;
        // Declared outside the branches because `result` may point to it until the copy below.
        RawRecord merged;
        // Both sides agree, so ours stands, whatever the base holds.
        if (t && Same(o, *t)) {
        } else if (b && Same(*b, o)) {
            result = t;  // theirs changed it, or removed it
        } else if (b && t && Same(*b, *t)) {
        } else if (!t && b) {
            // Here ours differs from the base, as the equal case was taken above. A record found
            // in ours alone matches no branch and is kept through the initial `result`.
            outcome.conflicts.push_back("conflict in " + NameOf(o, encoding) + ": changed in ours, removed in theirs; ours is kept");
        } else if (t) {
            // Theirs differs from ours here, and the base is either absent or differs from both.
            merged = MergeFields(b, o, *t, encoding, outcome.conflicts);
            result = &merged;
        }
        // Null means that theirs removed a record ours left unchanged; it gets no entry in either
        // list.
        if (result) {
            outcome.records.push_back(*result);
            keys.push_back(key);
        }
    }
    // What theirs added (or changed where ours removed it), after the record
    // it follows in theirs.
    std::string previous;
    // `previous` is the last key of theirs that is in the result. With ours A, C and theirs A, X,
    // Y, C, X goes after A and Y after X, giving A, X, Y, C.
    for (size_t i = 0; i < theirs.records.size(); ++i) {
        const std::string& key = theirs.keys[i];
        const RawRecord& t = theirs.records[i];
        const RawRecord* b = Find(base, key);
        if (!Find(ours, key)) {
            // A key that is in the base but not in ours was removed by ours, so it is not added
            // again. If theirs left it unchanged, it stays out without a message.
            const bool add = !b;
            if (b && !Same(*b, t))
                outcome.conflicts.push_back("conflict in " + NameOf(t, encoding) +
                                            ": removed in ours, changed in theirs; it stays removed");
            if (add) {
                auto at = keys.begin();
                if (!previous.empty()) {
                    at = std::find(keys.begin(), keys.end(), previous);
                    at = at == keys.end() ? keys.end() : at + 1;
                } else if (!keys.empty() && outcome.records.front().tag == "TES3") {
                    // With nothing to follow, the record goes to the front, but behind the TES3
                    // header, which must stay first in a plugin.
                    at = keys.begin() + 1;
                }
                // Taken as a number before the insert, which may invalidate `at`; the same offset
                // then keeps both lists in step.
                const auto offset = at - keys.begin();
                keys.insert(at, key);
                outcome.records.insert(outcome.records.begin() + offset, t);
            }
        }
        // Records left out of the result cannot serve as the place to insert after, so `previous`
        // stays at the last one present.
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            previous = key;
    }
    return outcome;
}

// An existing OUT is refused before the inputs are read, so no merge is done in vain.
void RunMerge3(const Merge3Options& options) {
    RefuseExistingOutput(PathFromText(options.output.path), options.output.force);
    const Version base = Load(options.base, options.encoding);
    const Version ours = Load(options.ours, options.encoding);
    const Version theirs = Load(options.theirs, options.encoding);
    const MergeOutcome outcome = Merge(base, ours, theirs, options.encoding);
    ConvertInput none;
    WriteOutputOf(options.output.path, options.output.force, none, [&](const ByteSink& sink) {
        // Only ours decides the form of OUT; base and theirs may be plugin or JSON either way.
        if (ours.json) {
            sink(RecordsAsJson(outcome.records, options.encoding, false));
        } else {
            std::string bytes;
            for (const RawRecord& record : outcome.records)
                AppendRecordBytes(bytes, record);
            sink(bytes);
        }
        return static_cast<int64_t>(outcome.records.size());
    });
    // OUT is already written here, so a merge with conflicts still leaves a usable file. The
    // exception then gives the status 1 that git reads as a conflicted merge, and the success
    // message below is skipped.
    for (const std::string& line : outcome.conflicts)
        PrintError(line);
    if (!outcome.conflicts.empty())
        throw CommandFailure(std::to_string(outcome.conflicts.size()) + " conflicting change" +
                             (outcome.conflicts.size() == 1 ? "" : "s") + "; " +
                             PathText(PathFromText(options.output.path).filename()) +
                             " holds ours for them");
    ReportWritten(options.output, "Merged " + PathText(PathFromText(options.theirs).filename()) + " into " +
                                      PathText(PathFromText(options.ours).filename()) + ": " +
                                      RecordsText(static_cast<int64_t>(outcome.records.size())) + " in " +
                                      PathText(PathFromText(options.output.path).filename()));
}

}  // namespace

// CLI11 keeps references to the members of `options` and fills them after this function has
// returned, so they live in a shared object.
void AddMerge3Command(CLI::App& app) {
    auto options = std::make_shared<Merge3Options>();
    CLI::App* command = app.add_subcommand("merge3", "Three-way merge of plugins by record and field (a git merge driver)");
    command->add_option("BASE", options->base, "The common ancestor (a plugin or its JSON)")->type_name("")->required();
    command->add_option("OURS", options->ours, "Our version")->type_name("")->required();
    command->add_option("THEIRS", options->theirs, "Their version")->type_name("")->required();
    AddOutputOptions(*command, options->output, true);
    AddEncodingOption(*command, options->encoding);
    command->footer(R"help(Records are matched by identity (type and ID; a response under its topic;
a cell by name or grid). A record changed on one side only takes that side;
changed on both, it is merged field by field: inventories by item, spells by
name, a cell's references by master index and number, leveled entries as
the merged leveled lists merge them. A field changed on both sides to
different values is a conflict: OUT gets ours for it, each is named with the
base, ours and theirs values, and the status is 1 (0 when clean). OUT is a
plugin, or JSON when OURS is JSON.

As git's merge driver:
  .gitattributes:  *.esp merge=tes3
  .gitconfig:      [merge "tes3"]
                     name = TES3 plugins by record
                     driver = quillmarsh-cli merge3 %O %A %B -o %A --force --quiet

)help" + std::string(kEncodingHelp));
    // Captures the shared pointer by value, which keeps the options alive as long as the command.
    command->callback([options] { RunMerge3(*options); });
}

}  // namespace qm::cli
