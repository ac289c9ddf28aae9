#pragma once
// Which files are a plugin's masters: those its header lists, found in the
// plugin's own folder by file name without regard to letter case, or a list
// the user gives instead. Both keep the load order.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/plugin_header.h"

namespace qm::cleaning {

struct MasterFile {
    std::string name;             // as the header lists it, or the given file's name
    std::filesystem::path path;   // where it was found; empty when missing
    bool found() const { return !path.empty(); }
};

// A file named `name` in `folder`: the exact name first, else the first entry
// whose name matches ignoring ASCII letter case.
std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder, const std::string& name);

// The header's masters, in order, looked for in `folder`.
std::vector<MasterFile> FindListedMasters(const std::filesystem::path& folder, const std::vector<MasterEntry>& listed);

// The masters of the plugin file at `plugin`, from its own header, looked for
// beside it. None for a file without a plugin header.
std::vector<MasterFile> FindMastersOf(const std::filesystem::path& plugin);

// Files the user named, in load order; those that do not exist are missing.
std::vector<MasterFile> MastersFromFiles(const std::vector<std::filesystem::path>& files);

// The masters the secondary plugin's header lists that the primary's does
// not (compared ignoring ASCII case), in the secondary's order: a merge keeps
// only the primary's header, so records that refer to them will not load.
// Empty when either file has no plugin header or cannot be read.
std::vector<std::string> MastersNotListedBy(const std::filesystem::path& primary, const std::filesystem::path& secondary);

// The names of the missing masters, joined by ", ".
std::string MissingMasterNames(const std::vector<MasterFile>& masters);

}  // namespace qm::cleaning
