// header FILE: shows the author and description of a plugin's header, or
// writes a copy with them changed, as the Edit Header dialog does.
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/encoding_option.h"
#include "cli/header_display.h"
#include "cli/json_text.h"
#include "cli/output_file.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "cleaning/cleaning_messages.h"
#include "cleaning/header_sync.h"
#include "cli/input_plugin.h"
#include "cli/plugin_masters.h"
#include "fileops/header_file.h"
#include "fileops/plugin_output.h"
#include "fileops/whole_records.h"
#include "cleaning/master_index.h"
#include "document/header_fields.h"
#include "document/plugin_header.h"
#include "platform/file_state.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace qm::cli {
namespace {

// Filled by the parser when the command line is read, then handed unchanged to the function that
// does the work. An empty output path means the header is shown instead of written.
struct HeaderOptions {
    std::string file;
    std::string author;
    std::string description;
    bool json = false;
    bool sync = false;
    bool touch = false;  // today's date on a new OUT instead of FILE's
    TextEncoding encoding = kDefaultEncoding;
    std::vector<std::string> masters;
    std::string loadOrder;
    OutputOptions output;
    // The two option pointers are kept for their count(): a text given as "" and an option not
    // given both leave the string empty, yet the first is a request to change the field and the
    // second is not.
    CLI::Option* authorOption = nullptr;
    CLI::Option* descriptionOption = nullptr;
};

// The description memo stores its line breaks as CR LF.
std::string WithMemoLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a bare LF gets a CR put before it, so text that already has CR LF is not doubled:
        // "a\nb" grows from 3 bytes to 4, while "a\r\nb" stays at 4. A CR standing alone is kept.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

// FILE is not checked for damage beforehand, because a plugin damaged after its header must still
// have that header shown. AppendHeaderDisplay itself fails such a file, after appending the text.
void PrintHeader(const HeaderOptions& options) {
    const File plugin = OpenInput(PathFromText(options.file));
    StandardOutput out;
    AppendHeaderDisplay(out.text(), plugin, options.json, options.encoding);
    out.Flush();
}

// A text longer than its field would lose its end in silence: it is refused,
// as a character the code page lacks is.
std::string FittingField(std::string stored, int64_t width, std::string_view what, TextEncoding encoding) {
    // The size is that of the stored bytes, not of the text as typed. With the 256-byte
    // description, 255 letters and one line break come to 257 bytes once the break is CR LF, and
    // are refused; exactly 256 pass.
    if (static_cast<int64_t>(stored.size()) > width)
        throw UsageError("header: " + std::string(what) + " takes at most " + std::to_string(width) + " bytes in " +
                         std::string(EncodingKey(encoding)) + "; this text is " + std::to_string(stored.size()));
    return stored;
}

// Both texts are encoded and measured before OUT is looked at, so a text that does not fit ends
// the run with nothing written. A field not given stays an empty optional, which is how
// WriteHeaderFieldsOfFile learns to keep its bytes.
void WriteHeader(const HeaderOptions& options) {
    std::optional<std::string> author, description;
    if (options.authorOption->count() > 0)
        author = FittingField(EncodedFromUtf8(options.author, options.encoding, "--author"), kAuthorWidth, "--author",
                              options.encoding);
    // The order matters: the CRs are added before the width is checked, since they take room in
    // the field too.
    if (options.descriptionOption->count() > 0)
        description = FittingField(WithMemoLineBreaks(EncodedFromUtf8(options.description, options.encoding, "--description")),
                                   kDescriptionWidth, "--description", options.encoding);
    RefuseExistingOutput(PathFromText(options.output.path), options.output.force);
    // This has to be asked before WriteOutput, because afterwards OUT exists in either case and a
    // new file could not be told from a replaced one.
    const bool newName = !FileExists(PathFromText(options.output.path));
    WriteOutput(options.output.force, [&](const AtomicWriteOptions& writeOptions) {
        WriteHeaderFieldsOfFile(PathFromText(options.file), PathFromText(options.output.path), author, description, writeOptions);
    });
    // Only an OUT that was not there before takes FILE's date here; one replaced under --force
    // skips this step, with or without --touch.
    if (newName && !options.touch)
        KeepInputDate(PathFromText(options.file), PathFromText(options.output.path));
    // RunHeader comes here only when at least one of the two options was given, so the last choice
    // means the description alone.
    const char* what = author && description ? "author and description set" : author ? "author set" : "description set";
    ReportWritten(options.output, "Saved " + PathText(PathFromText(options.output.path).filename()) + ": " + what);
}

// What --sync changed, in one line: "Morrowind.esm size 79,837,557 (was 0),
// record count 164 (was 293)", or "the header was already up to date".
std::string SyncedText(const cleaning::HeaderSync& sync) {
    using cleaning::GroupedNumber;
    // Without this early return, a header that needed no change would give an empty text and the
    // report would end after its colon.
    if (!sync.changed())
        return "the header was already up to date";
    std::string text;
    // The separator depends on whether anything was written yet, so it stands between parts and
    // not before the first: with no size changed and a count going from 293 to 164, the result is
    // "record count 164 (was 293)".
    for (const cleaning::SizeChange& change : sync.sizes)
        text += (text.empty() ? "" : ", ") + change.master + " size " +
                GroupedNumber(static_cast<int64_t>(change.now)) + " (was " +
                GroupedNumber(static_cast<int64_t>(change.was)) + ")";
    if (sync.countChanged)
        text += (text.empty() ? "" : ", ") + std::string("record count ") + GroupedNumber(sync.countNow) + " (was " +
                GroupedNumber(sync.countWas) + ")";
    return text;
}

// A copy of FILE with its masters' sizes and its record count made true,
// from one open FILE: its header, its damage check and the copy all read the
// same file, and a FILE changed meanwhile is refused before OUT is replaced.
void SyncHeader(const HeaderOptions& options) {
    RefuseExistingOutput(PathFromText(options.output.path), options.output.force);
    const bool newName = !FileExists(PathFromText(options.output.path));
    File in = OpenInput(PathFromText(options.file));
    // Taken before the first read, so the comparison made before OUT is replaced covers the header
    // check, the scan and the copy alike.
    const FileState before = StateOf(in);
    // This comes before the scan so that a file that is no plugin is refused as such, not reported
    // as a damaged one.
    if (!ReadPluginHeader(in))
        throw CommandFailure("\"" + options.file + "\" has no plugin header");
    if (const ScanResult scan = ScanToEnd(in, before.size); scan.failed)
        throw CommandFailure(DamageMessage(in.path(), scan));
    // Sizes are those of the masters beside FILE (or given), not beside OUT,
    // checked as `dirty` checks the masters it compares with.
    const std::vector<cleaning::MasterFile> masters =
        cleaning::MasterIndex::Check(ResolveMasters(in, options.masters, options.loadOrder), before.identity);
    // Masters named with --master are the user's own choice, so a problem with one fails the
    // command, before OUT is written. Those found beside FILE or through a load order go on, and a
    // size that cannot be set ends in a warning below.
    if (!options.masters.empty())
        ReportMasterProblems(in, masters, options.masters);
    // Declared out here because the writing callback fills it, while the warnings and the report
    // read it after WriteOutput has returned.
    cleaning::HeaderSync sync;
    WriteOutput(options.output.force, [&](const AtomicWriteOptions& writeOptions) {
        WriteOutputFile(PathFromText(options.output.path), writeOptions, [&](File& out) {
            // The header is changed in the copy, after all of FILE is in it; FILE itself is only
            // read.
            CopyWholeFile(in, out, Writeback::AsWritten);
            sync = cleaning::SynchronizeHeader(out, masters);
        });
    }, [&in, &before] {
        // The check needs the open file, so it comes before the close. The close is needed because
        // OUT may be FILE itself (-o MyMod.esp --force), and Windows can refuse to replace a file
        // that is still open. Nothing after this point may use `in`; the date step below goes by
        // path.
        RequireUnchanged(in, before);
        in.close();
    });
    if (newName && !options.touch)
        KeepInputDate(PathFromText(options.file), PathFromText(options.output.path));
    for (const cleaning::SizeNotSet& master : sync.notSet) {
        // A master that was found but could not be used brings its own reason. For one not found,
        // the text names the place searched: beside FILE, or the load order when one was given.
        const std::string why = !master.notFound            ? master.reason
                                : options.loadOrder.empty() ? "not found beside " + options.file
                                                            : "not found in the load order " + options.loadOrder;
        // Nothing is thrown here: OUT is already in place with the other changes, and the run goes
        // on to its report.
        std::fprintf(stderr, "quillmarsh-cli: warning: master %s %s; its size was left as it was\n",
                     master.master.c_str(), why.c_str());
    }
    ReportWritten(options.output,
                  "Saved " + PathText(PathFromText(options.output.path).filename()) + ": " + SyncedText(sync));
}

// Chooses between synchronizing, writing changed fields and showing. Combinations of options that
// make no sense are refused as usage errors before FILE is opened, and a FileError from the chosen
// work is passed on as a CommandFailure with the same text.
void RunHeader(const HeaderOptions& options) {
    if (options.sync) {
        if (options.output.path.empty())
            throw UsageError("header: --sync needs -o OUT for the synchronized copy");
        if (options.authorOption->count() > 0 || options.descriptionOption->count() > 0)
            throw UsageError("header: --sync goes alone; change the author or description in a second run");
        try {
            // Leaves the function, so the checks below apply only to runs without --sync.
            // SyncHeader scans FILE for damage itself, on the one handle it copies from.
            return SyncHeader(options);
        } catch (const FileError& e) {
            throw CommandFailure(e.what());
        }
    }
    if (!options.masters.empty())
        throw UsageError("header: --master goes with --sync");
    if (!options.loadOrder.empty())
        throw UsageError("header: --load-order goes with --sync");
    // Once the two checks below have passed, `changing` and `writing` are equal: -o New.esp alone
    // is refused, and so is --author alone. That is why testing either one is enough from there
    // on.
    const bool changing = options.authorOption->count() > 0 || options.descriptionOption->count() > 0;
    const bool writing = !options.output.path.empty();
    if (changing && !writing)
        throw UsageError("header: --author and --description need -o OUT for the changed copy");
    if (writing && !changing)
        throw UsageError("header: -o OUT needs --author and/or --description");
    // Only a run that copies FILE needs it whole; a run that shows the header skips this and can
    // still show that of a damaged plugin.
    if (writing)
        RefuseDamagedInput(PathFromText(options.file), Expect::PluginHeader);
    try {
        if (changing)
            WriteHeader(options);
        else
            PrintHeader(options);  // a plugin damaged further on shows its header, then fails
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
}

}  // namespace

void AddHeaderCommand(CLI::App& app) {
    // The parser keeps references to these fields and runs the callback after this function has
    // returned. The callback's copy of the shared pointer keeps them alive, so it must capture the
    // pointer by value.
    auto options = std::make_shared<HeaderOptions>();
    CLI::App* command = app.add_subcommand("header", "Show or change a plugin's author and description");
    command->add_option("FILE", options->file, "The plugin to read (read only)")->type_name("")->required();
    options->authorOption =
        command->add_option("--author", options->author, "New author (at most 32 bytes)")->type_name("TEXT");
    options->descriptionOption =
        command->add_option("--description", options->description, "New description (at most 256 bytes)")
            ->type_name("TEXT");
    auto* json = command->add_flag("--json", options->json, "Show both fields as one JSON object");
    auto* sync = command->add_flag("--sync", options->sync,
                                   "Write a copy with the masters' sizes and the record count made true");
    auto* touch = command->add_flag("--touch", options->touch,
                                    "Give a new OUT today's date; without it, it keeps FILE's, so the game's load order stays");
    AddMasterOption(*command, options->masters, options->loadOrder);
    AddEncodingOption(*command, options->encoding);
    // --json shapes only the display, so the parser refuses it beside options that belong to
    // writing. --json with -o alone gets past the parser and is refused in RunHeader, as an output
    // without a change.
    json->excludes(sync)->excludes(touch);
    // OUT cannot be required here, since showing a header needs none; RunHeader asks for it when a
    // change or --sync is wanted.
    AddOutputOptions(*command, options->output, /*outputRequired=*/false);
    json->excludes(options->authorOption)->excludes(options->descriptionOption);
    command->footer(R"(Without --author or --description, shows the "Created by" and
"Description" fields of FILE's header, each up to its first NUL byte (text
as in `list`, line breaks kept), then the format version, the file type
(0 plugin, 1 master, 32 saved game), the header record's flags, the record
count as the header stores it beside the records FILE holds, and each
master with the size the header stores beside the size of the file found
beside FILE (or why none was found). --json shows "author" and
"description" as text (as "id" in `list --json`), "author_raw" and
"description_raw" whole, all 32 and 256 bytes (as "id_raw"), "version",
"file_type", "flags", "record_count" (stored), "records_counted", and
"masters": [{"name", "size" (stored, null when none is), "size_on_disk"
(null when no file was found), "problem" (when none was)}]. A FILE damaged
after its header shows its header and fails (status 1).

With --author and/or --description and -o OUT, writes a copy of FILE with
those fields set: each field is filled with the text and then zero bytes; a
text longer than its field (32 and 256 bytes, counted in the code page, the
description with its line breaks as CR LF) is refused naming the limit
(status 2); a field not given keeps its bytes. TEXT is taken as UTF-8 and stored in the --encoding code
page, one byte per character; a character the code page lacks is refused by
name (status 2) and nothing is written. Line breaks in the description are
stored as CR LF.

)" + std::string(kEncodingHelp) + R"(

With --sync and -o OUT, writes a copy of FILE whose header holds each
master's current file size (in the DATA after its MAST) and the number of
records after the header (HEDR's record count), as the editor's "Synchronize
header" does. The masters are found in FILE's folder by name (the exact
name, else the one file matching it whatever its letter case), or among the
--master files, or in the setup --load-order names (its data folders, its
order), and checked as `dirty` checks them. A master whose size
cannot be set (not found, not a file name, FILE itself, not a whole plugin,
or no 8-byte DATA after its MAST) keeps its old size and is named with the
reason in a warning; a --master file that fails fails the command.

An OUT that did not exist gets FILE's modification date (the game orders
plugins by date), or today's with --touch.

FILE must begin with a "TES3" header record whose HEDR subrecord holds both
fields; anything else fails with status 1.

Examples:
  quillmarsh-cli header MyMod.esp
  quillmarsh-cli header MyMod.esp --author "Jane" -o MyMod.esp --force
  quillmarsh-cli header MyMod.esp --description $'Line one\nLine two' -o New.esp
  quillmarsh-cli header RussianMod.esp --author "Иван" --encoding cp1251 -o New.esp
  quillmarsh-cli header MyMod.esp --sync -o MyMod.esp --force
)");
    command->callback([options] { RunHeader(*options); });
}

}  // namespace qm::cli
