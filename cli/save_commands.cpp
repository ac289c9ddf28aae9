// clean and extract: the editor's two saves, with the rows to delete or to
// keep named by sequence number instead of marked by hand.
#include <memory>

#include "cli/cli_errors.h"
#include "cli/each_file.h"
#include "cli/commands.h"
#include "cli/input_plugin.h"
#include "cli/kept_until_exit.h"
#include "cli/output_file.h"
#include "cli/plugin_masters.h"
#include "cli/record_selection.h"
#include "cli/standard_output.h"
#include "cleaning/cleaning_messages.h"
#include "document/document.h"
#include "document/plugin_header.h"
#include "fileops/kept_ranges.h"
#include "fileops/kept_records_copy.h"
#include "fileops/proposals.h"
#include "fileops/record_writer.h"
#include "fileops/save.h"
#include "platform/file_state.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace qm::cli {
namespace {

struct SaveOptions {
    std::string file;                 // extract
    std::vector<std::string> files;   // clean: one or more
    std::string sequences;
    OutputOptions output;
    bool dirty = false;  // clean: also leave out the dirty records
    bool touch = false;  // clean: today's date on a new file instead of the input's
    std::vector<std::string> masters;
    std::string loadOrder;
};

// "Saved Clean X.esp: 164 records, 130 removed, and 2,171 references from 37 cells".
std::string CleanedLine(const std::filesystem::path& out, int64_t records, int64_t removed,
                        const cleaning::DirtCounts& counts, bool dirty) {
    std::string line = "Saved " + PathText(out.filename()) + ": " + RecordsText(records) + ", " +
                       (removed == 0 ? std::string("nothing removed") : cleaning::GroupedNumber(removed) + " removed");
    if (counts.cells > 0)
        line += ", and " + cleaning::GroupedNumber(counts.references) +
                (counts.references == 1 ? " reference from " : " references from ") +
                cleaning::GroupedNumber(counts.cells) + (counts.cells == 1 ? " cell" : " cells");
    else if (dirty && counts.total() == 0)
        line += " (no dirty records found)";
    return line;
}

struct Cleaned {
    int64_t records = 0;  // as the header counts them: those after a plugin header
    int64_t removed = 0;
    cleaning::DirtCounts counts;
};

// The walk's damage, then numbers of --delete that FILE does not hold, fail the run.
const KeptRanges& RequireWalkedWhole(const KeptRanges& kept, const SequenceList& deleted,
                                     const std::filesystem::path& input) {
    if (kept.scan.failed)
        throw CommandFailure(DamageMessage(input, kept.scan));
    RequireListedRecords(deleted, kept.scan.rowsRead, input);
    return kept;
}

// One walk over FILE for the byte ranges to keep, checked as above.
KeptRanges CheckedKeptRanges(const File& file, const SequenceList& deleted, const std::filesystem::path& input) {
    KeptRanges kept = ScanKeptRanges(file, deleted.Ranges());
    RequireWalkedWhole(kept, deleted, input);
    return kept;
}

// Without --dirty no row is needed: one walk over FILE gives the byte ranges
// to copy and the number of records they hold, and the copy follows the walk
// through the file. The walk's damage, then numbers of --delete that FILE
// does not hold, fail the run, before any failure of the write.
Cleaned WriteWithoutListed(const SequenceList& deleted, const std::filesystem::path& input,
                           const std::filesystem::path& out, bool force) {
    File file = OpenInput(input);
    const FileState before = StateOfInput(file);
    const bool headerListed = ListsPluginHeader(deleted, file);
    KeptRecordsCopy copy(file, deleted.Ranges());
    // The header is refused after the walk's checks, so that damage and
    // numbers FILE does not hold are named first.
    const auto checked = [&]() -> const KeptRanges& {
        const KeptRanges& walked = RequireWalkedWhole(copy.Walked(), deleted, input);
        if (headerListed)
            RefuseListedHeader(input);
        return walked;
    };
    try {
        // Should another program change FILE while it is copied, the copy is
        // dropped before it replaces OUT.
        WriteOutput(
            force,
            [&](const AtomicWriteOptions& writeOptions) {
                WriteAtomically(out, writeOptions, [&](File& temp) {
                    copy.CopyInto(temp);
                    WriteRecordCount(temp, checked().records);
                });
            },
            [&file, &before] {
                RequireUnchanged(file, before);
                file.close();
            });
    } catch (...) {
        checked();
        throw;
    }
    const KeptRanges& kept = checked();
    return {kept.records - (kept.headerKept ? 1 : 0), kept.scan.rowsRead - kept.records, {}};
}

// The kept ranges without the dirty records that lie in them: a record that
// goes whole leaves a gap, a cell that stays without some references gets
// a range of its own that writes its new bytes. Both lists are in file
// order; a dirty record outside every range was left out already. The two
// lists come from two walks over FILE: a dirty record that is not whole
// within one range, or overlaps the one before, means FILE changed between
// them, and nothing is cut at a place the walks disagree on.
struct DirtLeftOut {
    std::vector<ByteRange> ranges;
    int64_t records = 0;  // the records the ranges hold
    bool headerKept = false;
};
DirtLeftOut LeaveOutDirt(const KeptRanges& kept, const std::vector<cleaning::DirtyRecord>& dirty,
                         const std::filesystem::path& input) {
    DirtLeftOut left{{}, kept.records, kept.headerKept};
    const auto changed = [&input] { return CommandFailure("\"" + PathText(input) + "\" changed while it was read"); };
    const auto add = [&left](ByteRange range) {
        if (range.length <= 0 && !range.bytes)
            return;
        ByteRange* last = left.ranges.empty() ? nullptr : &left.ranges.back();
        if (last && !last->bytes && !range.bytes && last->offset + last->length == range.offset)
            last->length += range.length;
        else
            left.ranges.push_back(range);
    };
    size_t next = 0;
    for (const ByteRange& range : kept.ranges) {
        int64_t at = range.offset;
        const int64_t end = range.offset + range.length;
        for (; next < dirty.size() && dirty[next].offset < end; ++next) {
            const cleaning::DirtyRecord& record = dirty[next];
            if (record.offset + record.length() <= range.offset)
                continue;
            if (record.offset < at || record.offset + record.length() > end)
                throw changed();
            add({at, record.offset - at});
            if (cleaning::GoesWhole(record)) {
                --left.records;
                if (record.sequence == 0)
                    left.headerKept = false;
            } else {
                add({record.offset, record.length(), &record.cell->bytes});
            }
            at = record.offset + record.length();
        }
        add({at, end - at});
    }
    return left;
}

// With --dirty the dirty records come from the search and the listed ones
// from one walk over FILE, which also finds its damage: the output is the
// byte ranges between them, with no row kept per record.
Cleaned WriteWithoutDirty(const SaveOptions& options, const SequenceList& deleted, const std::filesystem::path& input,
                          const std::filesystem::path& out) {
    File file = OpenInput(input);
    const FileState before = StateOfInput(file);
    // Damage first, then the listed numbers, then the masters' warnings; the
    // walk for the kept ranges runs while the masters are indexed.
    KeptRanges kept;
    const std::vector<cleaning::DirtyRecord> dirty =
        FindDirtInWhole(file, before, options.masters, options.loadOrder,
                        [&] { kept = CheckedKeptRanges(file, deleted, input); })
            .records;
    if (ListsPluginHeader(deleted, file))
        RefuseListedHeader(input);
    const DirtLeftOut left = LeaveOutDirt(kept, dirty, input);
    // Should another program change FILE while it is copied, the copy is
    // dropped before it replaces OUT.
    WriteOutput(
        options.output.force,
        [&](const AtomicWriteOptions& writeOptions) {
            WriteRangesToFile(file, left.ranges, out, writeOptions, left.records);
        },
        [&file, &before] {
            RequireUnchanged(file, before);
            file.close();
        });
    return {left.records - (left.headerKept ? 1 : 0), kept.scan.rowsRead - left.records, cleaning::CountReasons(dirty)};
}

void CleanOne(const SaveOptions& options, const std::string& file) {
    const SequenceList deleted = options.sequences.empty() ? SequenceList() : SequenceList::Parse(options.sequences);
    const std::filesystem::path out =
        options.output.path.empty() ? ProposePluginName(PathFromText(file)) : PathFromText(options.output.path);
    RefuseExistingOutput(out, options.output.force);
    const bool newName = !FileExists(out);
    const Cleaned cleaned = options.dirty ? WriteWithoutDirty(options, deleted, PathFromText(file), out)
                                          : WriteWithoutListed(deleted, PathFromText(file), out, options.output.force);
    if (newName && !options.touch)
        KeepInputDate(PathFromText(file), out);
    ReportWritten(options.output, CleanedLine(out, cleaned.records, cleaned.removed, cleaned.counts, options.dirty));
}

void RunClean(const SaveOptions& options) {
    if (!options.dirty && options.sequences.empty())
        throw UsageError("clean: give --delete SEQS, --dirty or both");
    if (options.files.size() > 1 && !options.output.path.empty())
        throw UsageError("clean: -o names one output; with several FILEs each is written as \"Clean FILE\"");
    if (options.files.size() > 1 && !options.sequences.empty())
        throw UsageError("clean: --delete numbers the records of one FILE; give one FILE with it");
    ForEachFile(options.files, [&](const std::string& file) { CleanOne(options, file); });
}

void RunExtract(const SaveOptions& options) {
    const SequenceList kept = SequenceList::Parse(options.sequences);
    const std::filesystem::path out = PathFromText(options.output.path);
    RefuseExistingOutput(out, options.output.force);

    Document& doc = MakeKeptUntilExit<Document>(std::filesystem::path());
    OpenDocumentInPlace(doc, PathFromText(options.file));
    MarkListedRows(doc.Rows(), kept, PathFromText(options.file));
    int64_t records = 0;
    for (const RecordRow& row : doc.Rows())
        records += row.marked ? 1 : 0;
    WriteOutput(
        options.output.force, [&](const AtomicWriteOptions& writeOptions) { SaveModule(doc, out, writeOptions); },
        [&doc] { doc.Release(); });
    ReportWritten(options.output, "Saved " + PathText(out.filename()) + ": " + RecordsText(records));
}

}  // namespace

void AddCleanCommand(CLI::App& app) {
    auto options = std::make_shared<SaveOptions>();
    CLI::App* command = app.add_subcommand("clean", "Save a plugin without some of its records");
    command->add_option("FILE", options->files, "The plugins to clean (read only), each against its own masters")
        ->type_name("")
        ->required();
    command->add_option("--delete", options->sequences, "Sequence numbers of the records to leave out, like 3,5,10-20")
        ->type_name("SEQS");
    command->add_flag("--dirty", options->dirty, "Leave out the dirty records too, as `dirty` lists them");
    command->add_flag("--touch", options->touch,
                      "Give a new OUT today's date; without it, it keeps FILE's, so the game's load order stays");
    AddMasterOption(*command, options->masters, options->loadOrder);
    AddOutputOptions(*command, options->output, /*outputRequired=*/false);
    command->footer(R"(Writes every record of FILE except the listed ones (--delete) and, with
--dirty, except the dirty ones that `dirty` lists (against FILE's masters, the
--master files, or FILE's masters found in --load-order SETUP), in file order, byte for byte; a cell that keeps
something of its own is written without the references it repeats from its
masters, its NAM0 count made true. The header record is
copied like any other, with its record count made true; --delete naming it
(sequence number 0 of a plugin) is refused (status 1), as the editor never
marks it. Sequence numbers
are those `list` shows. OUT defaults to "Clean " followed by FILE's name, in
FILE's folder; when FILE's name already begins with "clean" (any letter
case), the default is FILE itself, which then needs --force.

FILE must be whole: a damaged plugin is refused before anything is written.
OUT is written beside its final place and renamed over it in one step. An
OUT that did not exist gets FILE's modification date (the game orders
plugins by date), or today's with --touch.

Examples:
  quillmarsh-cli clean MyMod.esp --delete 3,5,10-20
      writes "Clean MyMod.esp" beside MyMod.esp
  quillmarsh-cli clean MyMod.esp --delete 7 -o MyMod.esp --force
      replaces MyMod.esp itself
  quillmarsh-cli clean MyMod.esp --dirty
      writes "Clean MyMod.esp" without the dirty records
  quillmarsh-cli clean --dirty *.esp
      cleans each plugin against its own masters; one that fails is named
      and the others are still cleaned (exit status 1 then)
)");
    command->callback([options] { RunClean(*options); });
}

void AddExtractCommand(CLI::App& app) {
    auto options = std::make_shared<SaveOptions>();
    CLI::App* command = app.add_subcommand("extract", "Save some records of a plugin as a module");
    command->add_option("FILE", options->file, "The plugin or module to read")->type_name("")->required();
    command->add_option("SEQS", options->sequences, "Sequence numbers of the records to save, like 3,5,10-20")
        ->type_name("")
        ->required();
    AddOutputOptions(*command, options->output, /*outputRequired=*/true);
    command->footer(R"(Writes the listed records of FILE, in file order whatever the order of the
list, byte for byte, as a module: no header record is added (list 0 to
include FILE's own header record, whose record count is then set to the
records that follow it). FILE must be whole.

Examples:
  quillmarsh-cli extract MyMod.esp 12-40 -o Houses.esd
  quillmarsh-cli extract MyMod.esp 5,3 -o Pair.esd --force
)");
    command->callback([options] { RunExtract(*options); });
}

}  // namespace qm::cli
