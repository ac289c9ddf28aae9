#include "cli/plugin_masters.h"

#include <cstdio>

#include "cli/cli_errors.h"
#include "cli/input_plugin.h"
#include "platform/path_text.h"

namespace qm::cli {

void AddMasterOption(CLI::App& command, std::vector<std::string>& masters) {
    command
        .add_option("--master", masters,
                    "A master to compare with, instead of those FILE's header lists; repeat in load order")
        ->type_name("M")
        ->allow_extra_args(false);
}

std::vector<cleaning::MasterFile> ResolveMasters(const std::filesystem::path& plugin,
                                                 const std::vector<std::string>& given) {
    std::vector<cleaning::MasterFile> masters;
    if (!given.empty()) {
        masters = cleaning::MastersFromFiles(PathsFromText(given));
    } else {
        OpenInput(plugin);  // names an unreadable FILE before anything else
        masters = cleaning::FindMastersOf(plugin);
    }
    for (const cleaning::MasterFile& master : masters) {
        if (master.found())
            continue;
        const std::string where = given.empty() ? "beside " + PathText(plugin) : "";
        std::fprintf(stderr, "quillmarsh-cli: warning: master %s not found%s%s; its records are not compared\n",
                     master.name.c_str(), where.empty() ? "" : " ", where.c_str());
    }
    return masters;
}

DirtFound FindDirt(const std::filesystem::path& plugin, const std::vector<std::string>& givenMasters) {
    DirtFound found;
    found.masters = ResolveMasters(plugin, givenMasters);
    const File file = OpenInput(plugin);
    try {
        cleaning::MasterIndex index(found.masters);
        found.records = cleaning::FindDirtyRecords(file, index);
    } catch (const FileError& e) {
        // A plugin that stops short gets the same message as everywhere else;
        // a damaged master keeps its own.
        RefuseDamagedInput(plugin);
        throw CommandFailure(e.what());
    }
    return found;
}

}  // namespace qm::cli
