// insert and merge: new plugins made of whole files, appended byte for byte.
#include <cstdio>
#include <memory>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_plugin.h"
#include "cli/output_file.h"
#include "cli/standard_output.h"
#include "cleaning/cleaning_messages.h"
#include "cleaning/master_files.h"
#include "document/text_encoding.h"
#include "fileops/insert.h"
#include "fileops/merge.h"
#include "fileops/plugin_output.h"
#include "fileops/whole_records.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace qm::cli {
namespace {

// The arguments of either command: the file whose bytes come first in OUT, the file appended to
// it, and where the result goes.
struct CombineOptions {
    std::string first;
    std::string second;
    OutputOptions output;
};

// The file name without its folders, as the messages show it.
std::string NameOf(const std::string& path) { return PathText(PathFromText(path).filename()); }

// Turns the FileError of a broken input into the CommandFailure that a command's callback is
// expected to throw.
void RequireWholeInput(const File& file) {
    try {
        RequireWholeRecords(file);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
}

void RunInsert(const CombineOptions& options) {
    // An existing OUT is refused before the inputs are opened, so a missing --force costs no
    // reading.
    RefuseExistingOutput(PathFromText(options.output.path), options.output.force);
    // Both inputs are open before OUT is touched, so OUT may name either.
    File plugin = OpenInput(PathFromText(options.first));
    File module = OpenInput(PathFromText(options.second));
    // Appended bytes are not parsed again: both must be whole records.
    RequireWholeInput(plugin);
    RequireWholeInput(module);
    // The size is taken once: it is both the length of the first copy and the place where the
    // second begins, so the two pieces meet without a gap.
    const int64_t pluginSize = plugin.size();
    InsertResult inserted;
    inserted.fileSize = module.size();
    // A plugin given as MODULE brings no second header into the middle.
    inserted.headerSkipped = HeaderRecordLength(module);
    // With a FILE of 1000 bytes and a MODULE of 500 whose header record takes 324, the second copy
    // starts at byte 324 of MODULE, lands at 1000 in OUT and is 176 bytes long, which makes 1176
    // in all.
    WriteOutput(options.output.force, [&](const AtomicWriteOptions& writeOptions) {
        WriteOutputFile(PathFromText(options.output.path), writeOptions, [&](File& out) {
            CopyBytesInKernel(plugin, 0, out, 0, pluginSize, Writeback::AsWritten);
            CopyBytesInKernel(module, inserted.headerSkipped, out, pluginSize,
                              inserted.fileSize - inserted.headerSkipped, Writeback::AsWritten);
        });
    }, [&] {
        // WriteOutput is given the means to let go of both inputs, because an open handle can keep
        // a file from being replaced when OUT names it.
        plugin.close();
        module.close();
    });
    ReportWritten(options.output, InsertedMessage(NameOf(options.second), inserted));
}

void RunMerge(const CombineOptions& options) {
    // When both sources are missing, the message names the first.
    if (!MergeSourcesExist(PathFromText(options.first), PathFromText(options.second)))
        throw CommandFailure("Can't find source: " +
                             (FileExists(PathFromText(options.first)) ? options.second : options.first));
    RefuseExistingOutput(PathFromText(options.output.path), options.output.force);
    // Read before the merge: OUT may replace a source.
    std::vector<std::string> notListed =
        cleaning::MastersNotListedBy(PathFromText(options.first), PathFromText(options.second));
    // The names come as the plugin's bytes and are decoded in place, since the warning below is
    // printed as UTF-8. This command has no encoding option, so the default encoding is used.
    for (std::string& name : notListed)
        name = DecodeToUtf8(name, kDefaultEncoding);
    // MergeFiles works from paths, so this function holds no open input that would have to be
    // closed before OUT is replaced.
    WriteOutput(options.output.force, [&](const AtomicWriteOptions& writeOptions) {
        MergeFiles(PathFromText(options.first), PathFromText(options.second), PathFromText(options.output.path),
                   writeOptions);
    });
    // This report comes before the warning about masters, so the warning is reached when OUT has
    // been written and not after a failed merge.
    ReportWritten(options.output,
                  NameOf(options.first) + " + " + NameOf(options.second) + " = " + NameOf(options.output.path) + "!");
    // The merged header keeps PRIMARY's masters: a warning, shown with --quiet too.
    if (const std::string note = cleaning::MergeMastersNote(NameOf(options.first), NameOf(options.second), notListed);
        !note.empty())
        std::fprintf(stderr, "quillmarsh-cli: warning: %s\n", note.substr(1).c_str());
}

}  // namespace

void AddInsertCommand(CLI::App& app) {
    // The parser keeps references to these fields and fills them after this function has returned,
    // so the options live on the heap and the callback shares their ownership.
    auto options = std::make_shared<CombineOptions>();
    CLI::App* command = app.add_subcommand("insert", "Append a module to a plugin");
    command->add_option("FILE", options->first, "The plugin to add to (read only)")->type_name("")->required();
    command->add_option("MODULE", options->second, "The module (.esd) to append, whole")->type_name("")->required();
    AddOutputOptions(*command, options->output, /*outputRequired=*/true);
    command->footer(R"(Writes all of FILE followed by all of MODULE, byte for byte. Both must read
to their end as whole records; a damaged file, a text file or another game's
plugin is refused, naming the offset where reading stopped, and nothing is
written. A plugin given as MODULE is appended without its "TES3" header
record (16 bytes plus the size in its record header), and the message says
so. When FILE begins with a plugin header, its record count is set to the
number of records that follow it in OUT.

Examples:
  quillmarsh-cli insert MyMod.esp Houses.esd -o MyMod+Houses.esp
  quillmarsh-cli insert MyMod.esp Houses.esd -o MyMod.esp --force
)");
    // The shared pointer is captured by value; captured by reference it would dangle as soon as
    // this function returns.
    command->callback([options] { RunInsert(*options); });
}

void AddMergeCommand(CLI::App& app) {
    // Held by the callback below, as for insert: the fields must still exist when the command line
    // is parsed.
    auto options = std::make_shared<CombineOptions>();
    CLI::App* command = app.add_subcommand("merge", "Merge two plugins into a new one");
    // Positional arguments are filled in the order they are added, so PRIMARY must stay before
    // SECONDARY.
    command->add_option("PRIMARY", options->first, "The plugin that comes first, with its header")->type_name("")->required();
    command->add_option("SECONDARY", options->second, "The plugin whose records follow")->type_name("")->required();
    AddOutputOptions(*command, options->output, /*outputRequired=*/true);
    command->footer(R"(Writes all of PRIMARY, then SECONDARY without its header record: when
SECONDARY begins with "TES3", its first 16 bytes plus the size in its record
header are left out; otherwise all of it follows. The merged header is
PRIMARY's, with its record count set to the records that follow it in OUT
(its masters are not changed: masters SECONDARY needs that PRIMARY does
not list are named in a warning). Both must read to their end as whole records;
a damaged file, a text file or another game's plugin is refused, naming the
offset where reading stopped, and nothing is written.

Examples:
  quillmarsh-cli merge Base.esp Addon.esp -o Merged.esp
  quillmarsh-cli merge Base.esp Addon.esp -o Base.esp --force
)");
    command->callback([options] { RunMerge(*options); });
}

}  // namespace qm::cli
