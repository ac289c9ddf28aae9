#pragma once
// Which files are a plugin's masters: those its header lists, found in the
// plugin's own folder by file name (the exact name first, else the one file
// whose name matches it without regard to letter case), or a list the user
// gives instead. Both keep the load order.
//
// A master name from a header is only ever a file name: a name that could
// reach another folder is refused, never opened. Each master then has to
// prove itself before its records are trusted (see MasterIndex): a separate
// file from the plugin and from every other master, a plugin, whole records.
// A master that fails keeps its place in the list with the reason.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/plugin_header.h"

namespace qm::cleaning {

enum class MasterProblem {
    None,
    NotFound,       // no file of that name
    NotAFileName,   // the header's name holds a folder, a drive, "..", a NUL, or nothing
    CaseTie,        // several files match the name without regard to letter case, none exactly
    Unreadable,     // cannot be opened or read: a folder, a device, no access
    IsThePlugin,    // the plugin itself, through this name or another
    SameAsEarlier,  // the same file as an earlier master of the list
    NotAPlugin,     // does not begin with a plugin header
    Damaged,        // does not read to its end as whole records
};

struct MasterFile {
    std::string name;             // as the header lists it, or the given file's name
    std::filesystem::path path;   // where it was found; empty when not found or not a file name
    MasterProblem problem = MasterProblem::None;
    std::string detail;           // more about the problem: the matching names, the damage, ...

    // True when the master may be compared with.
    bool found() const { return problem == MasterProblem::None && !path.empty(); }
};

// True for a name that can only name a file in a folder: not empty, not "."
// or "..", and free of the folder separators and drive marks of every system
// and of NUL.
bool IsPlainFileName(std::string_view name);

// The plugin's folder, listed once, for finding many names in it.
class FolderListing {
public:
    explicit FolderListing(const std::filesystem::path& folder);
    // Sets `master.path`, or its problem (NotFound, NotAFileName, CaseTie).
    void Find(MasterFile& master) const;

private:
    std::filesystem::path folder_;
    std::vector<std::pair<std::string, std::filesystem::path>> entries_;  // folded name, path; sorted
};

// A file named `name` in `folder`: the exact name first, else the only entry
// whose name matches it ignoring ASCII letter case. Nothing for a name that is
// not a plain file name, or that several entries match.
std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder, const std::string& name);

// The header's masters, in order, looked for in `folder`.
std::vector<MasterFile> FindListedMasters(const std::filesystem::path& folder, const std::vector<MasterEntry>& listed);

// The masters of the plugin file at `plugin`, from its own header, looked for
// beside it. None for a file without a plugin header.
std::vector<MasterFile> FindMastersOf(const std::filesystem::path& plugin);
// The same for a plugin already open.
std::vector<MasterFile> FindMastersOf(const File& plugin);

// Files the user named, in load order, whatever folder they are in; those
// that do not exist are NotFound.
std::vector<MasterFile> MastersFromFiles(const std::vector<std::filesystem::path>& files);

// The masters the secondary plugin's header lists that the primary's does
// not (compared ignoring ASCII case), in the secondary's order: a merge keeps
// only the primary's header, so records that refer to them will not load.
// Empty when either file has no plugin header or cannot be read.
std::vector<std::string> MastersNotListedBy(const std::filesystem::path& primary, const std::filesystem::path& secondary);

// The names of the missing masters, joined by ", ".
std::string MissingMasterNames(const std::vector<MasterFile>& masters);

// Why a master is not used, after its name: "not found", "is not a file
// name", "is the plugin itself", ... Empty for a master in use.
std::string ProblemText(const MasterFile& master);

}  // namespace qm::cleaning
