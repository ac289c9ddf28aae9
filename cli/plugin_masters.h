#pragma once
// The masters a cleaning command compares with: those FILE's header lists,
// found beside it, or the --master files given instead. Missing ones are
// named in a warning on standard error and the work goes on without them.
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cleaning/dirty_records.h"
#include "cleaning/master_files.h"

namespace qm::cli {

// Adds --master M (repeatable, in load order) to a command.
void AddMasterOption(CLI::App& command, std::vector<std::string>& masters);

// The masters of `plugin`: the given files, else the header's list found
// beside it. Warns about each missing master.
std::vector<cleaning::MasterFile> ResolveMasters(const std::filesystem::path& plugin,
                                                 const std::vector<std::string>& given);

// The dirty records of `plugin` against those masters, of every kind. Throws
// CommandFailure naming a damaged plugin or master.
struct DirtFound {
    std::vector<cleaning::MasterFile> masters;
    std::vector<cleaning::DirtyRecord> records;
};
DirtFound FindDirt(const std::filesystem::path& plugin, const std::vector<std::string>& givenMasters);

}  // namespace qm::cli
