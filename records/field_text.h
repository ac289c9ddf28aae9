#pragma once
// A listed field's value as people read it, for the Fields view and the
// comparisons: numbers in decimal, floats with the shortest digits that read
// back the same, an enumeration by name with its number ("Axe one hand (7)"),
// flags by their names with the word ("Playable, Female (0x3)"), colours as
// "R G B", grids as "(x, y)", bytes in hexadecimal. Texts, IDs and asset
// paths come as stored (the bytes before their first NUL), for the caller
// to decode in the plugin's code page.
#include <span>
#include <string>
#include <string_view>

#include "records/field_list.h"

namespace qm::records {

// Whether the value is stored text (Text, Id, Asset): FieldText gives its bytes.
bool IsStoredText(const FieldEntry& entry);

// The value of one entry.
std::string FieldText(const FieldEntry& entry);

// The label people read for an entry: its field's label, else the last part
// of its path ("XXXX" for raw bytes).
std::string FieldLabel(const FieldEntry& entry);

// What an ID or asset path names, for a tooltip: "ID of SPEL or ENCH",
// "mesh"; empty for other fields.
std::string FieldNote(const FieldEntry& entry);

// Colours and grids are one value: how many entries from `first` make one
// (the same field's elements, one after another in one subrecord); 1 for any
// other entry.
size_t ShapedCount(std::span<const FieldEntry> entries, size_t first);
// The value of such entries as one: "255 128 0 255" for a colour, "(3, -2)" for a grid.
std::string ShapedText(std::span<const FieldEntry> entries);
// Where the next part of a path starts: the next '.' outside brackets (a
// reference's file name holds dots), or npos.
size_t NextPathDot(std::string_view path, size_t from);

// A path without its last element index: "data.grid[0]" -> "data.grid".
std::string_view ShapedPath(std::string_view path);

// Bytes as "0A 1B 2C", at most `limit` of them, then "... (N bytes)".
inline constexpr size_t kShownBytes = 48;  // FieldText's limit
std::string HexText(std::string_view bytes, size_t limit = kShownBytes);

// The shortest text that reads back as the same float ("1.5", "-0", "nan").
std::string ShortestFloat(float value);

}  // namespace qm::records
