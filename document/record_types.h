#pragma once
// Display types of record tags.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qm {

// A tag's four bytes as one number, with A to Z folded to a to z; equal
// folded tags are equal ignoring ASCII case. The scan compares these.
// Byte i of the tag is bits 8i to 8i+7. All four bytes are folded at once:
// the scan folds every subrecord's tag.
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
uint32_t FoldedTag(std::string_view fourBytes);

// A tag's four bytes as one number, byte i in bits 8i to 8i+7 (FoldedTag's
// order, unfolded): one compare instead of four, and a switch over tags.
// Requires tag.size() == 4.
constexpr uint32_t TagNumber(std::string_view tag) {
    return uint32_t{static_cast<unsigned char>(tag[0])} | uint32_t{static_cast<unsigned char>(tag[1])} << 8 |
           uint32_t{static_cast<unsigned char>(tag[2])} << 16 | uint32_t{static_cast<unsigned char>(tag[3])} << 24;
}

// The slot of a tag (its four bytes as one number) in a table of 2^bits
// slots: Fibonacci hashing, whose top bits mix all four bytes.
constexpr size_t TagSlot(uint32_t tag, int bits) { return (tag * uint32_t{0x9E3779B1}) >> (32 - bits); }

// Index into the type table, or kUnknownType when the tag is not listed.
constexpr uint8_t kUnknownType = 0xFF;
uint8_t TypeIndexOf(std::string_view tag);
uint8_t TypeIndexOfFolded(uint32_t foldedTag);
std::string_view TypeName(uint8_t typeIndex);
// The tag of a type index in lower case, as the table lists it.
std::string_view TypeTag(uint8_t typeIndex);

// The display type of a tag: the table's name, else the tag exactly as read.
std::string ToItem(std::string_view tag);

// The tag with A to Z turned into a to z; no other byte changes.
std::string LowerAscii(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace qm
