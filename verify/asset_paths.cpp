/*
 * Passes the stored path through setup::AssetKey first and compares folders only afterwards, so
 * the prefix test works on the same form the asset table uses for its keys.
 */
#include "verify/asset_paths.h"

#include "setup/asset_table.h"

namespace qm::verify {

std::string AssetPath(records::AssetKind kind, std::string_view stored) {
    std::string_view folder;
    switch (kind) {
    case records::AssetKind::Mesh: folder = "meshes\\"; break;
    case records::AssetKind::Icon: folder = "icons\\"; break;
    case records::AssetKind::Texture: folder = "textures\\"; break;
    case records::AssetKind::Sound: folder = "sound\\"; break;
    case records::AssetKind::Music: folder = "music\\"; break;
    case records::AssetKind::Video: folder = "video\\"; break;
    case records::AssetKind::None: break;
    }
    std::string path = setup::AssetKey(stored);
    // For AssetKind::None the folder is empty: every path starts with it, so nothing is inserted.
    if (!path.starts_with(folder))
        path.insert(0, folder);
    return path;
}

bool IsTextureKind(records::AssetKind kind) { return kind == records::AssetKind::Texture || kind == records::AssetKind::Icon; }

}  // namespace qm::verify
