#pragma once
// The full names of the record types of a TES3 plugin, for the places where
// the short type captions or the four-letter tags are not enough to tell two
// types apart ("SNDG" and "SOUN" both show "Sound").
#include <span>
#include <string_view>

namespace qm {

// The full name of `tag` ("ARMO": "Armor", "SNDG": "Sound Generator"),
// whatever its letter case; empty for a tag the format does not have.
std::string_view FullTypeName(std::string_view tag);

// Every tag of the format, in the order the names are listed.
std::span<const std::string_view> FormatTags();

}  // namespace qm
