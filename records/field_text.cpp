/*
 * Turns listed entries into the strings people read. FieldText chooses by the spec's kind: numbers
 * and named words go through Stored or Signed, stored texts come back byte for byte, and an entry
 * lacking a spec or value is shown as hexadecimal. For a value spread over several entries,
 * ShapedCount tells how many belong together and ShapedText joins what FieldText gives for each.
 * No state is kept between calls.
 */
#include "records/field_text.h"

#include <charconv>
#include <cmath>

namespace qm::records {
namespace {

bool IsTextKind(FieldKind kind) { return kind == FieldKind::Text || kind == FieldKind::Id || kind == FieldKind::Asset; }

std::string Hex(uint64_t value) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return "0x" + std::string(digits, end);
}

// The stored number of an entry: a word's named part, or the whole word.
uint64_t Stored(const FieldEntry& entry) {
    if (entry.spec->bits != 0)
        return entry.value->Part(*entry.spec);
    return entry.value->word;
}

int64_t Signed(const FieldEntry& entry) {
    if (entry.spec->bits != 0)
        return static_cast<int64_t>(Stored(entry));
    return entry.value->Integer();
}

std::string EnumerationText(const FieldEntry& entry) {
    const int64_t value = Signed(entry);
    const std::string_view name = entry.spec->names ? NameOf(*entry.spec->names, value) : std::string_view();
    return name.empty() ? std::to_string(value) : LabelOf(name) + " (" + std::to_string(value) + ")";
}

std::string FlagsText(const FieldEntry& entry) {
    const uint64_t word = Stored(entry);
    std::string names;
    uint64_t named = 0;
    if (entry.spec->names)
        for (const NamedValue& bit : entry.spec->names->values) {
            const auto mask = static_cast<uint64_t>(bit.value);
            // A name counts only when all its bits are set and at least one is not yet named, so
            // table order matters: a wide mask listed first hides the single bits within it. With
            // bits 1 and 2 named, the word 0x13 gives both labels, the leftover 0x10, then (0x13).
            if (mask != 0 && (word & mask) == mask && (named & mask) != mask) {
                names += (names.empty() ? "" : ", ") + LabelOf(bit.name);
                named |= mask;
            }
        }
    if (names.empty())
        return word == 0 ? "None (0x0)" : Hex(word);
    if ((word & ~named) != 0)
        names += ", " + Hex(word & ~named);
    return names + " (" + Hex(word) + ")";
}

std::string LastSegment(std::string_view path) {
    const size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

}  // namespace

std::string ShortestFloat(float value) {
    // to_chars may write a NaN's sign or payload; this gives every NaN the same text.
    if (std::isnan(value))
        return "nan";
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string HexText(std::string_view bytes, size_t limit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        if (i > 0)
            text.push_back(' ');
        // Plain char may be signed, and a byte from 0x80 up would then shift to a negative index.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0xF]);
    }
    if (bytes.size() > limit)
        text += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

size_t ShapedCount(std::span<const FieldEntry> entries, size_t first) {
    const FieldEntry& head = entries[first];
    if (!head.spec || !head.value || head.spec->shape == Shape::List)
        return 1;
    size_t count = 1;
    while (first + count < entries.size()) {
        const FieldEntry& next = entries[first + count];
        const FieldEntry& before = entries[first + count - 1];
        // The run also ends where the element index stops rising by one, so adjacent copies of one
        // field stay apart: indices 0, 1, 2, 0, 1, 2 give 3, not 6.
        if (next.spec != head.spec || next.subrecord != head.subrecord || next.offset != before.offset + before.size ||
            !next.value || next.value->index != before.value->index + 1)
            break;
        ++count;
    }
    return count;
}

std::string ShapedText(std::span<const FieldEntry> entries) {
    // The span must hold at least one entry. A lone element gets no parentheses, even in a grid.
    if (entries.size() == 1)
        return FieldText(entries.front());
    const bool grid = entries.front().spec->shape == Shape::Grid;
    std::string text = grid ? "(" : "";
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i == 0 ? "" : grid ? ", " : " ") + FieldText(entries[i]);
    return grid ? text + ")" : text;
}

// The depth starts at zero, so `from` must lie outside brackets. "references[a.esp:12].id"
// searched from 0 gives 20, as the dot at 12 is at depth 1; the next search starts at 21.
size_t NextPathDot(std::string_view path, size_t from) {
    int depth = 0;
    for (size_t i = from; i < path.size(); ++i) {
        if (path[i] == '[')
            ++depth;
        else if (path[i] == ']')
            --depth;
        else if (path[i] == '.' && depth == 0)
            return i;
    }
    return std::string_view::npos;
}

// The result is a view into `path` and lives no longer than that text. Only an index at the very
// end is cut: "inventory[2].id" comes back whole.
std::string_view ShapedPath(std::string_view path) {
    if (!path.ends_with(']'))
        return path;
    const size_t open = path.rfind('[');
    return open == std::string_view::npos ? path : path.substr(0, open);
}

bool IsStoredText(const FieldEntry& entry) { return entry.spec && entry.value && IsTextKind(entry.spec->kind); }

std::string FieldText(const FieldEntry& entry) {
    if (!entry.spec || !entry.value)
        return HexText(entry.raw);
    const FieldValue& value = *entry.value;
    switch (entry.spec->kind) {
    // Whole unsigned words are printed from Stored, so one with its top bit set does not turn
    // negative.
    case FieldKind::Integer: return entry.spec->isSigned || entry.spec->bits != 0 ? std::to_string(Signed(entry))
                                                                                  : std::to_string(Stored(entry));
    case FieldKind::Float: return ShortestFloat(value.Float());
    case FieldKind::Enumeration: return EnumerationText(entry);
    case FieldKind::Flags: return FlagsText(entry);
    case FieldKind::Boolean: return Stored(entry) != 0 ? "Yes (" + std::to_string(Stored(entry)) + ")" : "No (0)";
    case FieldKind::Text:
    case FieldKind::Id:
    case FieldKind::Asset: return value.bytes;
    case FieldKind::Bytes: return HexText(value.bytes);
    case FieldKind::Group: break;
    }
    return {};
}

std::string FieldLabel(const FieldEntry& entry) {
    if (entry.spec)
        return LabelOf(*entry.spec);
    return LastSegment(entry.path);
}

std::string FieldNote(const FieldEntry& entry) {
    if (!entry.spec)
        return entry.value ? std::string() : "bytes the schema does not place";
    if (entry.spec->kind == FieldKind::Id) {
        std::string refers(entry.spec->refers);
        // `at + 4` steps over the inserted " or ", whose own leading space would otherwise be
        // found again without end. "A B C" becomes "A or B C", and the search goes on from B.
        for (size_t at = refers.find(' '); at != std::string::npos; at = refers.find(' ', at + 4))
            refers.replace(at, 1, " or ");
        return refers.empty() ? "ID of a record" : "ID of " + refers;
    }
    if (entry.spec->kind == FieldKind::Asset) {
        // Indexed by the asset enumeration's number, so the order here must match that
        // enumeration.
        static constexpr std::string_view kKinds[] = {"file", "mesh", "icon", "texture", "sound", "music", "video"};
        return std::string(kKinds[static_cast<size_t>(entry.spec->asset)]);
    }
    return {};
}

}  // namespace qm::records
