#include "cli/plugin_masters.h"

#include <cstdio>

#include "cli/cli_errors.h"
#include "cli/input_plugin.h"
#include "fileops/whole_records.h"
#include "platform/file_state.h"
#include "platform/path_text.h"

namespace qm::cli {

void AddMasterOption(CLI::App& command, std::vector<std::string>& masters) {
    command
        .add_option("--master", masters,
                    "A master to compare with, instead of those FILE's header lists; repeat in load order")
        ->type_name("M")
        ->allow_extra_args(false);
}

std::vector<cleaning::MasterFile> ResolveMasters(const File& plugin, const std::vector<std::string>& given) {
    if (!given.empty())
        return cleaning::MastersFromFiles(PathsFromText(given));
    return cleaning::FindMastersOf(plugin);
}

void ReportMasterProblems(const File& plugin, const std::vector<cleaning::MasterFile>& masters,
                          const std::vector<std::string>& given) {
    std::string failures;
    for (size_t i = 0; i < masters.size(); ++i) {
        const cleaning::MasterFile& master = masters[i];
        if (master.problem == cleaning::MasterProblem::None)
            continue;
        std::string why = cleaning::ProblemText(master);
        if (given.empty() && master.problem == cleaning::MasterProblem::NotFound)
            why += " beside " + PathText(plugin.path());
        // A given master is named as the user typed it.
        if (!given.empty())
            failures += (failures.empty() ? "" : "\n") + ("master " + given[i] + " " + why);
        else
            std::fprintf(stderr, "quillmarsh-cli: warning: master %s %s; its records are not compared\n",
                         master.name.c_str(), why.c_str());
    }
    if (!failures.empty())
        throw CommandFailure(failures);
}

DirtFound FindDirt(const File& plugin, const std::vector<std::string>& givenMasters) {
    DirtFound found;
    try {
        const FileState before = StateOf(plugin);
        ScanOptions whole;
        whole.keepText = false;
        whole.onRow = [](const RecordRow&) {};
        whole.size = before.size;
        const ScanResult scan = ScanRecords(plugin, whole);
        if (scan.failed)
            throw CommandFailure(DamageMessage(plugin.path(), scan));
        cleaning::MasterIndex index(ResolveMasters(plugin, givenMasters), before.identity);
        found.masters = index.Masters();
        ReportMasterProblems(plugin, found.masters, givenMasters);
        found.records = cleaning::FindDirtyRecords(plugin, index);
        RequireUnchanged(plugin, before);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    return found;
}

}  // namespace qm::cli
