#include "cleaning/master_files.h"

#include <algorithm>
#include <system_error>

#include "document/record_types.h"
#include "platform/path_text.h"

namespace qm::cleaning {

std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder, const std::string& name) {
    if (name.empty())
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path exact = folder / name;
    if (std::filesystem::is_regular_file(exact, error))
        return exact;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (EqualIgnoringAsciiCase(PathText(it->path().filename()), name) && it->is_regular_file(error))
            return it->path();
    }
    return std::nullopt;
}

std::vector<MasterFile> FindListedMasters(const std::filesystem::path& folder, const std::vector<MasterEntry>& listed) {
    std::vector<MasterFile> masters;
    for (const MasterEntry& entry : listed) {
        MasterFile master{entry.name, {}};
        if (auto path = FindInFolder(folder, entry.name))
            master.path = *path;
        masters.push_back(std::move(master));
    }
    return masters;
}

std::vector<MasterFile> FindMastersOf(const std::filesystem::path& plugin) {
    const File file(plugin, File::Mode::Read);
    const std::optional<PluginHeader> header = ReadPluginHeader(file);
    if (!header)
        return {};
    return FindListedMasters(plugin.parent_path().empty() ? "." : plugin.parent_path(), header->masters);
}

std::vector<MasterFile> MastersFromFiles(const std::vector<std::filesystem::path>& files) {
    std::vector<MasterFile> masters;
    for (const std::filesystem::path& file : files) {
        std::error_code error;
        masters.push_back({PathText(file.filename()), std::filesystem::is_regular_file(file, error) ? file : std::filesystem::path()});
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
        if (master.found())
            continue;
        if (!names.empty())
            names += ", ";
        names += master.name;
    }
    return names;
}

}  // namespace qm::cleaning
