#pragma once
// The masters a cleaning command compares with: those FILE's header lists,
// found beside it, or the --master files given instead. A listed master that
// cannot be used is named in a warning on standard error and the work goes
// on without it; a given one that cannot be used fails the command, since
// the user asked for it.
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cleaning/dirty_records.h"
#include "cleaning/master_files.h"
#include "cleaning/master_index.h"
#include "platform/file.h"

namespace qm::cli {

// Adds --master M (repeatable, in load order) to a command.
void AddMasterOption(CLI::App& command, std::vector<std::string>& masters);

// The masters of the open `plugin`: the given files, else its header's list
// found beside it. Not yet checked: see ReportMasterProblems.
std::vector<cleaning::MasterFile> ResolveMasters(const File& plugin, const std::vector<std::string>& given);

// Warns about each listed master that is not used, naming why; throws
// CommandFailure naming every given master (`given`, as typed) that is not used.
void ReportMasterProblems(const File& plugin, const std::vector<cleaning::MasterFile>& masters,
                          const std::vector<std::string>& given);

// The dirty records of the open `plugin` against those masters, of every
// kind, from one handle: the plugin is refused as damaged exactly as `list`
// refuses it, and a plugin or master changed by another program while it was
// read fails the command. Throws CommandFailure naming the file.
struct DirtFound {
    std::vector<cleaning::MasterFile> masters;
    std::vector<cleaning::DirtyRecord> records;
};
DirtFound FindDirt(const File& plugin, const std::vector<std::string>& givenMasters);

}  // namespace qm::cli
