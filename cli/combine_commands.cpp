// insert and merge: new plugins made of whole files, appended byte for byte.
#include <memory>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_plugin.h"
#include "cli/output_file.h"
#include "cli/standard_output.h"
#include "fileops/merge.h"
#include "fileops/plugin_output.h"
#include "platform/file_system.h"

namespace qm::cli {
namespace {

struct CombineOptions {
    std::string first;
    std::string second;
    OutputOptions output;
};

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void RunInsert(const CombineOptions& options) {
    RefuseExistingOutput(options.output.path, options.output.force);
    // Both inputs are open before OUT is touched, so OUT may name either.
    const File plugin = OpenInput(options.first);
    const File module = OpenInput(options.second);
    const int64_t pluginSize = plugin.size();
    const int64_t moduleSize = module.size();
    WriteOutput(options.output.force, [&](const AtomicWriteOptions& writeOptions) {
        WriteOutputFile(options.output.path, writeOptions, [&](File& out) {
            CopyBytesInKernel(plugin, 0, out, 0, pluginSize);
            CopyBytesInKernel(module, 0, out, pluginSize, moduleSize);
        });
    });
    PrintLine("Inserted " + NameOf(options.second) + " (" + std::to_string(moduleSize) + ")");
}

void RunMerge(const CombineOptions& options) {
    if (!MergeSourcesExist(options.first, options.second))
        throw CommandFailure("Can't find source: " +
                             (FileExists(options.first) ? options.second : options.first));
    RefuseExistingOutput(options.output.path, options.output.force);
    WriteOutput(options.output.force, [&](const AtomicWriteOptions& writeOptions) {
        MergeFiles(options.first, options.second, options.output.path, writeOptions);
    });
    PrintLine(NameOf(options.first) + " + " + NameOf(options.second) + " = " + NameOf(options.output.path) + "!");
}

}  // namespace

void AddInsertCommand(CLI::App& app) {
    auto options = std::make_shared<CombineOptions>();
    CLI::App* command = app.add_subcommand("insert", "Append a module to a plugin");
    command->add_option("FILE", options->first, "The plugin to add to (read only)")->type_name("")->required();
    command->add_option("MODULE", options->second, "The module (.esd) to append, whole")->type_name("")->required();
    AddOutputOptions(*command, options->output, /*outputRequired=*/true);
    command->footer(R"(Writes all of FILE followed by all of MODULE, byte for byte. Nothing is
parsed or checked: a module holds whole records; a plugin given as MODULE is
appended with its header record. When FILE begins with a plugin header, its
record count is set to the number of records that follow it in OUT.

Examples:
  quillmarsh-cli insert MyMod.esp Houses.esd -o MyMod+Houses.esp
  quillmarsh-cli insert MyMod.esp Houses.esd -o MyMod.esp --force
)");
    command->callback([options] { RunInsert(*options); });
}

void AddMergeCommand(CLI::App& app) {
    auto options = std::make_shared<CombineOptions>();
    CLI::App* command = app.add_subcommand("merge", "Merge two plugins into a new one");
    command->add_option("PRIMARY", options->first, "The plugin that comes first, with its header")->type_name("")->required();
    command->add_option("SECONDARY", options->second, "The plugin whose records follow")->type_name("")->required();
    AddOutputOptions(*command, options->output, /*outputRequired=*/true);
    command->footer(R"(Writes all of PRIMARY, then SECONDARY without its header record: when
SECONDARY begins with "TES3", its first 16 bytes plus the size in its record
header are left out; otherwise all of it follows. The merged header is
PRIMARY's, with its record count set to the records that follow it in OUT
(its masters are not changed).

Examples:
  quillmarsh-cli merge Base.esp Addon.esp -o Merged.esp
  quillmarsh-cli merge Base.esp Addon.esp -o Base.esp --force
)");
    command->callback([options] { RunMerge(*options); });
}

}  // namespace qm::cli
