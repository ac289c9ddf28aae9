#pragma once
// The values of a record's decoded fields as people read them: numbers as
// the game uses them (floats in the fewest digits that read back the same),
// names of enumeration values and flag bits in words with their number,
// colours as R G B (A), grids as (x, y), text in the plugin's code page.
#include <string>

#include "document/text_encoding.h"
#include "records/field_list.h"

namespace qm {

// "Axe one hand (7)", "Playable, Beast race (0x3)", "R 255 G 128 B 0",
// "(-3, 7)", "1.5", "iron sword"; raw bytes in hex with their count.
std::string FieldValueText(const records::FieldEntry& entry, TextEncoding encoding);

// "Chop min"; raw bytes: "Unknown subrecord XXXX", "Bytes after the fields".
std::string FieldLabel(const records::FieldEntry& entry);

// What an ID or an asset path names, for a tooltip: "ID of SPEL or ENCH",
// "mesh"; empty for other fields.
std::string FieldNote(const records::FieldEntry& entry);

// Where the next part of a field's path starts: its next '.' outside
// brackets (a reference named by its file holds dots), or npos.
size_t NextPathDot(std::string_view path, size_t from);

// The shortest text that reads back as the same float ("0.1", "-0", "1e-07");
// "nan" and "inf" / "-inf" for the values that are not numbers.
std::string ShortestFloatText(float value);

// Up to `most` bytes in upper-case hex pairs, then "… (N bytes)" when there
// are more.
std::string HexPreview(std::string_view bytes, size_t most = 16);

}  // namespace qm
