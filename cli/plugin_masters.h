#pragma once
// The masters a cleaning command compares with: those FILE's header lists,
// found beside it, or the --master files given instead. A listed master that
// cannot be used is named in a warning on standard error and the work goes
// on without it; a given one that cannot be used fails the command, since
// the user asked for it.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cleaning/dirty_records.h"
#include "cleaning/master_files.h"
#include "cleaning/master_index.h"
#include "platform/file.h"
#include "platform/file_state.h"

namespace qm::cli {

// Adds --master M (repeatable, in load order) to a command, and
// --load-order SETUP (an openmw.cfg, a Morrowind.ini or a folder), which
// finds the header's masters in the setup's data folders, in its order.
void AddMasterOption(CLI::App& command, std::vector<std::string>& masters, std::string& loadOrder);

// The masters of the open `plugin`: the given files, else its header's list
// found in the load order `loadOrder` when one is named, else beside it. Not
// yet checked: see ReportMasterProblems. Throws CommandFailure naming a load
// order that cannot be read.
std::vector<cleaning::MasterFile> ResolveMasters(const File& plugin, const std::vector<std::string>& given,
                                                 const std::string& loadOrder = {});

// Warns about each listed master that is not used, naming why; throws
// CommandFailure naming every given master (`given`, as typed) that is not used.
void ReportMasterProblems(const File& plugin, const std::vector<cleaning::MasterFile>& masters,
                          const std::vector<std::string>& given, const std::string& loadOrder = {});

// The dirty records of the open `plugin` against those masters, of every
// kind, from one handle: the plugin is refused as damaged exactly as `list`
// refuses it, and a plugin or master changed by another program while it was
// read fails the command. Throws CommandFailure naming the file. The
// records' IDs and labels are kept for FindDirt only: a listing prints them.
struct DirtFound {
    std::vector<cleaning::MasterFile> masters;
    std::vector<cleaning::DirtyRecord> records;
    cleaning::DirtyTexts texts;
};
// With `lastSearch`, the masters' index is left for the end of the process
// to free: freeing tens of megabytes of it takes longer than the exit.
DirtFound FindDirt(const File& plugin, const std::vector<std::string>& givenMasters, const std::string& loadOrder = {},
                   bool lastSearch = false);
// The same, without the texts, for a plugin found whole as it stood at
// `before`: walked to its end as ScanToEnd does, by the caller first or by
// `alongside`, which then runs on a thread of its own while the masters are
// indexed. What `alongside` throws is thrown as it is, before any warning on
// the masters.
DirtFound FindDirtInWhole(const File& plugin, const FileState& before, const std::vector<std::string>& givenMasters,
                          const std::string& loadOrder = {}, const std::function<void()>& alongside = {});

}  // namespace qm::cli
