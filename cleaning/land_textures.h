#pragma once
// Landscape textures are found by their index in the landscape's own file.
// A LAND's VTEX holds 16 x 16 uint16 values, each a texture index + 1 (0 is
// the default texture), looked up among the LTEX records of the same file by
// their INTV. So a plugin's LTEX cannot go while a LAND it keeps uses that
// index, even when a master has the same LTEX; and a LAND equal to a
// master's draws the same only when the indices it uses name the same
// textures in the plugin as in that master.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qm::cleaning {

// A file's texture IDs by index, as lowercase text.
using TextureIds = std::map<uint32_t, std::string>;

// Reads an LTEX's index (INTV) and ID (NAME); false when either is missing.
bool ReadLandTexture(std::string_view data, uint32_t& index, std::string& id);

// The texture indices (VTEX value - 1) a LAND's data uses, ascending.
std::vector<uint32_t> TexturesUsed(std::string_view landData);

class LandTextureGuard {
public:
    // Call for every record of the plugin, in file order.
    void See(int64_t sequence, std::string_view tag, std::string_view data);

    // True when the LAND at `sequence` draws the same textures as the same
    // LAND in a master whose textures are `masterTextures`.
    bool SameTextures(int64_t sequence, const TextureIds& masterTextures) const;

    // The sequences of the LTEX records that a LAND staying in the plugin
    // uses; `goes(sequence)` tells whether a record leaves.
    std::vector<int64_t> TexturesInUse(const std::function<bool(int64_t)>& goes) const;

private:
    struct Texture {
        int64_t sequence;
        uint32_t index;
    };
    struct Land {
        int64_t sequence;
        std::vector<uint32_t> used;
    };
    std::vector<Texture> textures_;
    TextureIds ids_;
    std::vector<Land> lands_;
};

}  // namespace qm::cleaning
