#pragma once
// The order the game's construction set writes a record type's subrecords
// in, for writing a record from its fields: a subrecord's rank is its tag's
// place in its type's list. A repeated part's elements keep their own order
// and sit at the rank of their first subrecord. Subrecords a type's list
// does not name come after all it names.
#include <string_view>

namespace qm::records {

// The rank of `subrecord` among the subrecords of records tagged `type`.
int SubrecordRank(std::string_view type, std::string_view subrecord);

// How the construction set ends a subrecord's text that runs to the
// subrecord's end: with a NUL (most), without one (a book's text, a script's
// source, a response's text, its conditions and its result script), or
// padded with NULs to 32 bytes (spell lists and a faction's rank names).
enum class TextEnd : unsigned char { Nul, Bare, Padded32 };
TextEnd UsualTextEnd(std::string_view type, std::string_view subrecord);

}  // namespace qm::records
