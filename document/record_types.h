#pragma once
// Display types of record tags.
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// A tag's four bytes as one number, with A to Z folded to a to z; equal
// folded tags are equal ignoring ASCII case. The scan compares these.
inline uint32_t FoldedTag(const char* bytes) {
    uint32_t folded = 0;
    for (int i = 0; i < 4; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        folded |= uint32_t{static_cast<unsigned char>(c - 'A') < 26 ? c + 32u : c} << (8 * i);
    }
    return folded;
}
uint32_t FoldedTag(std::string_view fourBytes);

// Index into the type table, or kUnknownType when the tag is not listed.
constexpr uint8_t kUnknownType = 0xFF;
uint8_t TypeIndexOf(std::string_view tag);
uint8_t TypeIndexOfFolded(uint32_t foldedTag);
std::string_view TypeName(uint8_t typeIndex);

// The display type of a tag: the table's name, else the tag exactly as read.
std::string ToItem(std::string_view tag);

// The tag with A to Z turned into a to z; no other byte changes.
std::string LowerAscii(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace qm
