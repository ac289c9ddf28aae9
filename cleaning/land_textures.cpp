/*
 * Collects the texture records and the texture indices used by landscapes as a plugin is read,
 * then answers two questions about them. One is whether a landscape's indices name the same
 * textures in a master, the other which texture records the remaining landscapes still need. Both
 * answers rest on the complete file, since a texture may follow the landscape that uses it, so ask
 * only after See has had every record.
 */
#include "cleaning/land_textures.h"

#include <algorithm>

#include "records/little_endian.h"
#include "records/record_cursor.h"
#include "records/record_key.h"

namespace qm::cleaning {

bool ReadLandTexture(std::string_view data, uint32_t& index, std::string& id) {
    std::string_view intv, name;
    // An INTV shorter than 4 bytes counts as missing. On false, `index` and `id` are left as they
    // were.
    if (!FindSubrecord(data, "INTV", intv) || intv.size() < 4 || !FindSubrecord(data, "NAME", name))
        return false;
    index = ReadLittleEndian32(intv.data());
    // AppendTextKey adds to the string, so an ID left from an earlier call has to go first.
    id.clear();
    AppendTextKey(id, name);
    return true;
}

std::vector<uint32_t> TexturesUsed(std::string_view landData) {
    std::vector<uint32_t> used;
    std::string_view vtex;
    if (!FindSubrecord(landData, "VTEX", vtex))
        return used;
    // Neighbouring cells mostly share a texture: a repeat of the one before is left out at once.
    for (size_t i = 0; i + 1 < vtex.size(); i += 2) {
        const uint32_t value = ReadLittleEndian16(vtex.data() + i);
        // The values 3, 3, 0, 1, 3 push 2, 0, 2: the second 3 repeats the last entry and 0 is
        // skipped. Sorting and `unique` then leave 0, 2.
        if (value != 0 && (used.empty() || used.back() != value - 1))
            used.push_back(value - 1);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    return used;
}

void LandTextureGuard::See(int64_t sequence, std::string_view tag, std::string_view data) {
    if (tag == "LTEX") {
        uint32_t index = 0;
        std::string id;
        if (ReadLandTexture(data, index, id)) {
            // When two LTEX records share an index, both sequences are kept here, while `ids_`
            // holds the ID of the later one.
            textures_.push_back({sequence, index});
            ids_[index] = std::move(id);
        }
    } else if (tag == "LAND") {
        std::vector<uint32_t> used = TexturesUsed(data);
        // Landscapes without any index are not stored; SameTextures relies on this when it finds
        // no entry.
        if (!used.empty())
            lands_.push_back({sequence, std::move(used)});
    }
}

bool LandTextureGuard::SameTextures(int64_t sequence, const TextureIds& masterTextures) const {
    // The binary search needs `lands_` ascending by sequence, which holds because See is called in
    // file order.
    const auto land = std::lower_bound(lands_.begin(), lands_.end(), sequence,
                                       [](const Land& l, int64_t s) { return l.sequence < s; });
    if (land == lands_.end() || land->sequence != sequence)
        return true;  // draws the default texture only
    // An index missing on either side counts as different, as does one that names "sand" here and
    // "grass" in the master.
    return std::all_of(land->used.begin(), land->used.end(), [&](uint32_t index) {
        const auto mine = ids_.find(index), theirs = masterTextures.find(index);
        return mine != ids_.end() && theirs != masterTextures.end() && mine->second == theirs->second;
    });
}

// The answer depends on which landscapes leave, so `goes` must already be settled for the LAND
// records when this is called.
std::vector<int64_t> LandTextureGuard::TexturesInUse(const std::function<bool(int64_t)>& goes) const {
    std::vector<bool> usedIndex;
    for (const Land& land : lands_) {
        if (goes(land.sequence))
            continue;
        for (uint32_t index : land.used) {
            // Indices come from 16-bit values less 1, so the flags never exceed 65535 entries.
            if (index >= usedIndex.size())
                usedIndex.resize(index + 1, false);
            usedIndex[index] = true;
        }
    }
    std::vector<int64_t> inUse;
    // A texture's own index is a full 32-bit number and may lie beyond the flags, hence the bounds
    // check first. The sequences come out in file order.
    for (const Texture& texture : textures_)
        if (texture.index < usedIndex.size() && usedIndex[texture.index])
            inUse.push_back(texture.sequence);
    return inUse;
}

}  // namespace qm::cleaning
