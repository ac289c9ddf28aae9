#pragma once
// Display types of record tags.
#include <cstdint>
#include <string>
#include <string_view>

#include "records/ascii_case.h"  // EqualIgnoringAsciiCase, for the callers of this header
#include "records/tag.h"

namespace qm {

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

}  // namespace qm
