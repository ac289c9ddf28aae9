#pragma once
// A tag, the four bytes that name a record or a subrecord, as one number:
// byte i of the tag is bits 8i to 8i+7, so one compare replaces four and a
// switch can run over tags. The game matches tags exactly; the folded form
// is for the places that match them ignoring ASCII letter case.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qm {

// The bytes of a tag, and of a record's and a subrecord's header.
constexpr size_t kTagSize = 4;

// A tag's four bytes as one number (FoldedTag's order, unfolded).
// Requires tag.size() == 4.
constexpr uint32_t TagNumber(std::string_view tag) {
    return uint32_t{static_cast<unsigned char>(tag[0])} | uint32_t{static_cast<unsigned char>(tag[1])} << 8 |
           uint32_t{static_cast<unsigned char>(tag[2])} << 16 | uint32_t{static_cast<unsigned char>(tag[3])} << 24;
}

// A tag's four bytes as one number, with A to Z folded to a to z; equal
// folded tags are equal ignoring ASCII case. The scan compares these.
// All four bytes are folded at once: the scan folds every subrecord's tag.
inline uint32_t FoldedTag(const char* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    if constexpr (std::endian::native == std::endian::big)
        word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    // Per byte, with its top bit cleared so no sum carries into the next:
    // bit 7 of low + 0x3F is set from 'A' (0x41) up, of low + 0x25 from '[' (0x5B) up.
    const uint32_t low = word & 0x7F7F7F7Fu;
    const uint32_t fromA = low + 0x3F3F3F3Fu;
    const uint32_t pastZ = low + 0x25252525u;
    const uint32_t upper = fromA & ~pastZ & ~word & 0x80808080u;
    return word | (upper >> 2);  // 0x80 >> 2 is 0x20, the case bit
}
// The same for a tag of any length: missing bytes count as NULs, bytes past
// the fourth are not looked at.
inline uint32_t FoldedTag(std::string_view fourBytes) {
    char bytes[4] = {};
    fourBytes.copy(bytes, 4);
    return FoldedTag(bytes);
}

// The slot of a tag (its four bytes as one number) in a table of 2^bits
// slots: Fibonacci hashing, whose top bits mix all four bytes.
constexpr size_t TagSlot(uint32_t tag, int bits) { return (tag * uint32_t{0x9E3779B1}) >> (32 - bits); }

}  // namespace qm
