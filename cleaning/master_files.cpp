/*
 * Turns master names from a header, or paths given directly, into MasterFile entries that carry
 * either a path or a problem. FindMastersOf reads the plugin's header and passes its list to
 * FindListedMasters, which lists the folder once and looks up each name through
 * FolderListing::Find. A failed lookup is recorded in its entry instead of being dropped, so the
 * result has the order and length of the input. The remaining functions compare the master lists
 * of two plugins and put problems into words.
 */
#include "cleaning/master_files.h"

#include <algorithm>
#include <system_error>

#include "document/record_types.h"
#include "platform/path_text.h"

namespace qm::cleaning {
namespace {

// Changes only A to Z, byte by byte, so the result does not depend on the locale and the bytes of
// other UTF-8 letters stay as they are.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

}  // namespace

// Dots inside a longer name are fine: "a..b" passes. The set of refused characters is given with
// its length, 4, because its NUL would otherwise end it.
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // '/' and '\\' part folders on one system or another, ':' marks a drive
    // or a stream on Windows.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

FolderListing::FolderListing(const std::filesystem::path& folder) : folder_(folder) {
    // An error while opening or stepping ends the loop without throwing. A folder that cannot be
    // listed leaves no entries, so each plain name looked up in it is NotFound.
    std::error_code error;
    // Folders are never masters; anything else that is no plugin is named later.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from `error`, so that one entry whose type cannot be read does not end the
        // listing; such an entry is still added.
        std::error_code ignored;
        if (!it->is_directory(ignored))
            entries_.emplace_back(Folded(PathText(it->path().filename())), it->path());
    }
    // Sorting by folded name puts names that differ only in case next to each other, as Find's
    // search expects.
    std::sort(entries_.begin(), entries_.end());
}

// Success does not reset `problem`, so the caller must pass it in as None.
void FolderListing::Find(MasterFile& master) const {
    master.path.clear();
    if (!IsPlainFileName(master.name)) {
        master.problem = MasterProblem::NotAFileName;
        return;
    }
    const std::string folded = Folded(master.name);
    // The comparison looks at the folded names alone, so the empty path in the searched pair plays
    // no part.
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(folded, std::filesystem::path()),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    auto last = first;
    while (last != entries_.end() && last->first == folded)
        ++last;
    // With "A.esm" and "a.ESM" in the folder, the name "a.ESM" is settled here, while "A.ESM"
    // equals neither and ends as a CaseTie.
    for (auto it = first; it != last; ++it) {
        if (PathText(it->second.filename()) == master.name) {
            master.path = it->second;
            return;
        }
    }
    if (last - first == 1) {
        master.path = first->second;
        return;
    }
    if (first == last) {
        master.problem = MasterProblem::NotFound;
        return;
    }
    // The path stays empty, as cleared at the top, and the detail lists the competing names as
    // they are spelled on disk.
    master.problem = MasterProblem::CaseTie;
    master.detail.clear();
    for (auto it = first; it != last; ++it)
        master.detail += (it == first ? "" : ", ") + PathText(it->second.filename());
}

std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder, const std::string& name) {
    MasterFile master{name, {}, MasterProblem::None, {}};
    FolderListing(folder).Find(master);
    if (master.problem != MasterProblem::None)
        return std::nullopt;
    return master.path;
}

std::vector<MasterFile> FindListedMasters(const std::filesystem::path& folder, const std::vector<MasterEntry>& listed) {
    // Listed once for all names, so each further master costs a binary search instead of another
    // walk through the folder.
    const FolderListing listing(folder);
    std::vector<MasterFile> masters;
    masters.reserve(listed.size());
    for (const MasterEntry& entry : listed) {
        MasterFile master{entry.name, {}, MasterProblem::None, {}};
        listing.Find(master);
        masters.push_back(std::move(master));
    }
    return masters;
}

std::vector<MasterFile> FindMastersOf(const File& plugin) {
    const std::optional<PluginHeader> header = ReadPluginHeader(plugin);
    if (!header)
        return {};
    const std::filesystem::path folder = plugin.path().parent_path();
    // A plugin opened by bare file name has no parent path; "." then stands for the current
    // folder.
    return FindListedMasters(folder.empty() ? "." : folder, header->masters);
}

std::vector<MasterFile> FindMastersOf(const std::filesystem::path& plugin) {
    // The temporary File lives until the call returns, and the result holds only names and paths,
    // so nothing refers to it afterwards.
    return FindMastersOf(File(plugin, File::Mode::Read));
}

std::vector<MasterFile> MastersFromFiles(const std::vector<std::filesystem::path>& files) {
    std::vector<MasterFile> masters;
    for (const std::filesystem::path& file : files) {
        std::error_code error;
        MasterFile master{PathText(file.filename()), file, MasterProblem::None, {}};
        // Only existence is tested. The error code keeps exists from throwing, and a path that
        // cannot be examined counts as NotFound.
        if (!std::filesystem::exists(file, error)) {
            master.path.clear();
            master.problem = MasterProblem::NotFound;
        }
        masters.push_back(std::move(master));
    }
    return masters;
}

std::vector<std::string> MastersNotListedBy(const std::filesystem::path& primary, const std::filesystem::path& secondary) {
    std::optional<PluginHeader> first, second;
    try {
        first = ReadPluginHeader(File(primary, File::Mode::Read));
        second = ReadPluginHeader(File(secondary, File::Mode::Read));
    } catch (const FileError&) {
        return {};  // the merge itself reports what cannot be read
    }
    std::vector<std::string> notListed;
    if (!first || !second)
        return notListed;
    // Each name is checked only against the primary's list, so one that the secondary lists twice
    // is also returned twice.
    for (const MasterEntry& wanted : second->masters) {
        const bool listed = std::any_of(first->masters.begin(), first->masters.end(), [&](const MasterEntry& have) {
            return EqualIgnoringAsciiCase(have.name, wanted.name);
        });
        if (!listed)
            notListed.push_back(wanted.name);
    }
    return notListed;
}

std::string MissingMasterNames(const std::vector<MasterFile>& masters) {
    std::string names;
    for (const MasterFile& master : masters) {
        // Only NotFound counts as missing here; a tie or a damaged file is left out.
        if (master.problem != MasterProblem::NotFound)
            continue;
        if (!names.empty())
            names += ", ";
        names += master.name;
    }
    return names;
}

std::string ProblemText(const MasterFile& master) {
    // An empty detail adds no colon: "is damaged" stands alone, or becomes "is damaged: " and the
    // detail.
    const auto withDetail = [&](std::string text) { return master.detail.empty() ? text : text + ": " + master.detail; };
    // Without a default case, compilers that check switches over enums can warn when a new
    // MasterProblem has no text.
    switch (master.problem) {
    case MasterProblem::None:
        return "";
    case MasterProblem::NotFound:
        // SynchronizeHeader compares against this exact text to set `notFound`.
        return "not found";
    case MasterProblem::NotAFileName:
        return "is not a file name";
    case MasterProblem::CaseTie:
        return withDetail("matches several files without regard to letter case");
    case MasterProblem::Unreadable:
        return withDetail("cannot be read");
    case MasterProblem::IsThePlugin:
        return "is the plugin itself";
    case MasterProblem::SameAsEarlier:
        return withDetail("is the same file as an earlier master");
    case MasterProblem::NotAPlugin:
        return "is not a plugin: it does not begin with a plugin header";
    case MasterProblem::Damaged:
        return withDetail("is damaged");
    }
    // Reached only by a value outside the enumerators.
    return "";
}

}  // namespace qm::cleaning
