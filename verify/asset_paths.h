#pragma once
// Where the game looks for an asset a record names: a model under
// "meshes\", an icon under "icons\", a texture under "textures\", a sound
// under "sound\", music under "music\", a video under "video\" (a path that
// already begins with its folder keeps it), as the asset table keys it.
#include <string>
#include <string_view>

#include "records/schema.h"

namespace qm::verify {

std::string AssetPath(records::AssetKind kind, std::string_view stored);

// Whether a .dds may stand in for the asset (textures and icons).
bool IsTextureKind(records::AssetKind kind);

}  // namespace qm::verify
