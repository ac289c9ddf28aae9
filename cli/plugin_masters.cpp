#include "cli/plugin_masters.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "cli/cli_errors.h"
#include "cli/input_plugin.h"
#include "cli/kept_until_exit.h"
#include "document/plugin_header.h"
#include "fileops/whole_records.h"
#include "platform/file_state.h"
#include "platform/path_text.h"
#include "cleaning/setup_masters.h"
#include "setup/load_order.h"

namespace qm::cli {

void AddMasterOption(CLI::App& command, std::vector<std::string>& masters, std::string& loadOrder) {
    // A vector option takes several values by default; one value per --master keeps a FILE that
    // follows it from being read as another master.
    CLI::Option* master = command
        .add_option("--master", masters,
                    "A master to compare with, instead of those FILE's header lists; repeat in load order")
        ->type_name("M")
        ->allow_extra_args(false);
    command
        .add_option("--load-order", loadOrder,
                    "Find the masters FILE's header lists in this setup (an openmw.cfg, a Morrowind.ini or a "
                    "folder), in its load order")
        ->type_name("SETUP")
        ->excludes(master);
}

std::vector<cleaning::MasterFile> ResolveMasters(const File& plugin, const std::vector<std::string>& given,
                                                 const std::string& loadOrder) {
    if (!given.empty())
        return cleaning::MastersFromFiles(PathsFromText(given));
    if (loadOrder.empty())
        return cleaning::FindMastersOf(plugin);
    const std::optional<PluginHeader> header = ReadPluginHeader(plugin);
    if (!header)
        return {};
    std::vector<std::string> listed;
    for (const MasterEntry& entry : header->masters)
        listed.push_back(entry.name);
    try {
        // The masters are checked whole when they are indexed; here only their headers are read.
        return cleaning::MastersInLoadOrder(setup::ReadLoadOrder(PathFromText(loadOrder), {.checkRecords = false}), listed);
    } catch (const FileError& e) {
        throw CommandFailure(std::string("the load order cannot be read: ") + e.what());
    }
}

void ReportMasterProblems(const File& plugin, const std::vector<cleaning::MasterFile>& masters,
                          const std::vector<std::string>& given, const std::string& loadOrder) {
    std::string failures;
    // Problems of given masters are gathered so that one error names them all, a line each.
    // given[i] must be the text masters[i] came from, so both lists have to keep one order.
    for (size_t i = 0; i < masters.size(); ++i) {
        const cleaning::MasterFile& master = masters[i];
        if (master.problem == cleaning::MasterProblem::None)
            continue;
        std::string why = cleaning::ProblemText(master);
        if (given.empty() && master.problem == cleaning::MasterProblem::NotFound)
            why += loadOrder.empty() ? " beside " + PathText(plugin.path()) : " in the load order " + loadOrder;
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

DirtFound FindDirt(const File& plugin, const std::vector<std::string>& givenMasters, const std::string& loadOrder,
                   bool lastSearch) {
    const FileState before = StateOfInput(plugin);
    // Damage is told before anything else, as `list` tells it. The search
    // walks the plugin's records anyway and notes whether each one's
    // subrecords fill it exactly; the plugin is scanned as `list` scans it
    // only when that or the walk fails, and before any other failure or
    // warning is told.
    const auto refuseDamage = [&] {
        try {
            const ScanResult scan = ScanToEnd(plugin, before.size);
            if (scan.failed)
                throw CommandFailure(DamageMessage(plugin.path(), scan));
        } catch (const FileError& e) {
            throw CommandFailure(e.what());
        }
    };
    DirtFound found;
    std::unique_ptr<cleaning::MasterIndex> index;
    try {
        index = std::make_unique<cleaning::MasterIndex>(ResolveMasters(plugin, givenMasters, loadOrder), before.identity);
    } catch (...) {
        refuseDamage();
        throw;
    }
    found.masters = index->Masters();
    // Given masters that fail fail the command; listed ones only warn, once the plugin is known whole.
    const auto tellMasterProblems = [&] { ReportMasterProblems(plugin, found.masters, givenMasters, loadOrder); };
    if (!givenMasters.empty() && std::any_of(found.masters.begin(), found.masters.end(), [](const auto& master) {
            return master.problem != cleaning::MasterProblem::None;
        })) {
        refuseDamage();
        tellMasterProblems();
    }
    bool subrecordsWhole = true;
    try {
        found.records = cleaning::FindDirtyRecords(plugin, *index, {}, &found.texts, &subrecordsWhole);
        RequireUnchanged(plugin, before);
    } catch (const FileError& e) {
        refuseDamage();
        tellMasterProblems();
        throw CommandFailure(e.what());
    }
    if (!subrecordsWhole)
        refuseDamage();
    tellMasterProblems();
    if (lastSearch)
        KeepUntilExit(std::move(index));
    return found;
}

DirtFound FindDirtInWhole(const File& plugin, const FileState& before, const std::vector<std::string>& givenMasters,
                          const std::string& loadOrder, const std::function<void()>& alongside) {
    DirtFound found;
    // The masters are indexed while `alongside` reads the plugin on a second
    // core; whatever fails first in the order of the steps is what is told.
    std::exception_ptr alongsideFailure;
    std::jthread helper;
    if (alongside)
        helper = std::jthread([&] {
            try {
                alongside();
            } catch (...) {
                alongsideFailure = std::current_exception();
            }
        });
    std::unique_ptr<cleaning::MasterIndex> index;
    std::exception_ptr indexFailure;
    try {
        index = std::make_unique<cleaning::MasterIndex>(ResolveMasters(plugin, givenMasters, loadOrder), before.identity);
    } catch (...) {
        indexFailure = std::current_exception();
    }
    if (helper.joinable())
        helper.join();
    if (alongsideFailure)
        std::rethrow_exception(alongsideFailure);
    try {
        if (indexFailure)
            std::rethrow_exception(indexFailure);
        found.masters = index->Masters();
        ReportMasterProblems(plugin, found.masters, givenMasters, loadOrder);
        found.records = cleaning::FindDirtyRecords(plugin, *index);
        RequireUnchanged(plugin, before);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    return found;
}

}  // namespace qm::cli
