#pragma once
// Every asset a setup's game can load, from its data folders (loose files,
// in every subfolder) and its archives, in one table built once. Paths match
// as the game matches them: letter case and '\' or '/' do not matter, and a
// texture asked for as .tga or .bmp is also found as .dds (the game prefers
// the compressed form and plugins name the original).
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "setup/bsa_archive.h"

namespace qm::setup {

// An asset path as the table keys it: A to Z as a to z, '/' as '\', without
// a leading '\' or "data files\".
std::string AssetKey(std::string_view path);

class AssetTable {
public:
    // Every file under `folder`, named from there ("meshes\x\y.nif").
    // Returns false when the folder cannot be read (a missing folder is none).
    bool AddFolder(const std::filesystem::path& folder);
    void AddArchive(const BsaArchive& archive);
    void Add(std::string_view path) { keys_.insert(AssetKey(path)); }

    bool Has(std::string_view path) const;
    // Has(path), or the path with ".dds" in place of a ".tga" or ".bmp".
    bool HasTexture(std::string_view path) const;
    size_t size() const { return keys_.size(); }

private:
    std::unordered_set<std::string> keys_;
};

}  // namespace qm::setup
