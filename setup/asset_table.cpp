/*
 * Turns asset paths into one normal form and keeps them in a hash set, so that loose files,
 * archive entries and queries meet on the same key. The set holds names alone, not where an asset
 * came from, and adding a duplicate changes nothing.
 */
#include "setup/asset_table.h"

#include "platform/path_text.h"


namespace qm::setup {

std::string AssetKey(std::string_view path) {
    std::string key;
    key.reserve(path.size());
    for (const char c : path)
        key.push_back(c == '/' ? '\\' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
    while (!key.empty() && key.front() == '\\')
        key.erase(0, 1);
    constexpr std::string_view kDataFiles = "data files\\";
    // Leading separators must be gone by now for the prefix to match: "/Data Files/Meshes/a.nif"
    // becomes "meshes\a.nif".
    if (key.starts_with(kDataFiles))
        key.erase(0, kDataFiles.size());
    return key;
}

bool AssetTable::AddFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return !fs::exists(folder, error);
    fs::recursive_directory_iterator files(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return false;
    for (; files != fs::recursive_directory_iterator(); files.increment(error)) {
        if (error)
            return false;
        if (files->is_regular_file(error))
            keys_.insert(AssetKey(PathText(files->path().lexically_relative(folder))));
    }
    return true;
}

void AssetTable::AddArchive(const BsaArchive& archive) {
    keys_.reserve(keys_.size() + archive.entries().size());
    for (const ArchiveEntry& entry : archive.entries())
        keys_.insert(AssetKey(entry.name));
}

bool AssetTable::Has(std::string_view path) const {
    return keys_.contains(AssetKey(path));
}

bool AssetTable::HasTexture(std::string_view path) const {
    std::string key = AssetKey(path);
    if (keys_.contains(key))
        return true;
    // The key is already in lower case, so ".TGA" matches too.
    if (key.size() > 4 && (key.ends_with(".tga") || key.ends_with(".bmp"))) {
        key.replace(key.size() - 3, 3, "dds");
        return keys_.contains(key);
    }
    return false;
}

}  // namespace qm::setup
