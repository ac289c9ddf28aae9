#pragma once
// The schema of the TES3 record types: one table per type, read by the
// decoder, the encoder, the field view, the JSON writer and the comparisons
// alike. A type's table lists its parts (the members of its JSON object, in
// the order the tes3conv form writes them); a part lists the subrecords that
// make it; a subrecord lists its fields in byte order. Names are the tes3conv
// JSON names; labels are what people read ("Chop min").
//
// A part is one subrecord (NAME gives `id`, WPDT gives `data`) or, when
// repeated, a list whose elements start at one of its lead subrecords and take
// the follower subrecords directly after it (DODT then DNAM; INAM then INTV;
// AI_E then CNDT). Where a type needs more than its table says, its rule is
// on the schema and lives beside the table (a cell's references).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::records {

// What a field holds.
enum class FieldKind : uint8_t {
    Integer,      // `width` bytes, `isSigned`
    Float,        // 4-byte IEEE float
    Text,         // `width` bytes padded with NULs, or (width 0) the rest of the subrecord, NUL-ended
    Enumeration,  // an integer whose values have names
    Flags,        // an integer whose bits have names
    Boolean,      // an integer that is true when not zero
    Marker,       // an integer in a subrecord whose presence is what counts (DELE): true
                  // wherever it is, its stored number kept
    Id,           // text naming another record, of the types in `refers`
    Asset,        // text naming a file of the data folder, of the kind `asset`
    Bytes,        // `width` bytes, or (width 0) the rest of the subrecord
    Group,        // the fields in `members`, as one element
};

enum class AssetKind : uint8_t { None, Mesh, Icon, Texture, Sound, Music, Video };

// How an array of numbers is shown.
enum class Shape : uint8_t {
    List,    // "1, 2, 3"
    Color,   // "R G B" or "R G B A"
    Grid,    // "(x, y)"
};

struct NamedValue {
    int64_t value;
    std::string_view name;  // "AxeOneHand", "PLAYABLE"
};

// The names of an enumeration's values or of a flags word's bits.
struct ValueNames {
    std::string_view name;  // "WeaponType"
    std::span<const NamedValue> values;
};

struct FieldSpec {
    std::string_view name;   // JSON key: "chop_min"
    std::string_view label;  // "Chop min"; empty: made from the name (LabelOf)
    FieldKind kind = FieldKind::Integer;
    uint16_t width = 4;      // bytes of one element; 0 for text and bytes: to the subrecord's end
    bool isSigned = false;
    uint16_t count = 1;      // elements: 1 one value, N an array of N, 0 as many as fit
    Shape shape = Shape::List;
    const ValueNames* names = nullptr;  // Enumeration, Flags
    std::string_view refers;            // Id: the tags it may name ("SPEL ENCH"); empty: any
    AssetKind asset = AssetKind::None;  // Asset
    // Group: the fields of one element. Integer and Flags: named parts of
    // the word (their `shift` and `bits`), each its own JSON member; the
    // word's other bits are kept but named by none.
    std::span<const FieldSpec> members;
    uint8_t shift = 0, bits = 0;        // a part of a word: bits [shift, shift + bits)
    bool packed = false;                // JSON: the field's bytes as one base64 string
};

// Sizes: a subrecord of a size other than `size` (when not 0) decodes the
// fields that fit and keeps the rest as raw bytes.
struct SubrecordSpec {
    std::string_view tag;   // "WPDT"
    std::span<const FieldSpec> fields;
    uint32_t size = 0;      // the data size the game expects; 0 when it varies
    // In a part of several kinds of element: this subrecord's kind
    // ("Float", "Travel"), written as the element's "type".
    std::string_view variant;
    // Within an element: the fields of this subrecord under one key (the
    // filter's "value"); empty: beside the element's other fields.
    std::string_view wrap;
};

// How a part is written as JSON.
enum class PartShape : uint8_t {
    Inline,        // its fields are members of the record: "id", "npc_flags" and "blood_type"
    Object,        // one object under the part's name: "data"
    Tuple,         // one array of its fields' values: an inventory entry [count, id]
    Tagged,        // {"type": variant, "data": value}: a game setting's value
    TaggedObject,  // {"type": variant, fields...}: an AI package
    Choice,        // the variant's name alone: a response's quest state "Finished"
};

struct PartSpec {
    std::string_view name;   // JSON key; Inline single parts: empty
    std::string_view label;  // empty: made from the name
    PartShape shape = PartShape::Inline;
    bool repeated = false;   // a list: each lead subrecord starts an element
    std::span<const SubrecordSpec> leads;      // one of these starts the part (by tag, then size)
    std::span<const SubrecordSpec> followers;  // joined to the element directly after its lead
};

// A type's rule for what its table cannot tell by tag alone: given the
// record's data, it says for each whole subrecord, in file order, whether it
// is one of the type's own (read with its parts), starts an element of the
// schema's `references` part, or belongs to the element begun last.
enum class Grouping : uint8_t { Own, Starts, Continues };
using GroupingRule = std::vector<Grouping> (*)(std::string_view data);

struct RecordSchema {
    std::string_view tag;   // "WEAP"
    std::string_view type;  // "Weapon": the JSON "type"
    std::span<const PartSpec> parts;
    GroupingRule grouping = nullptr;       // a cell's rule for its references
    const PartSpec* references = nullptr;  // the part `grouping` gathers, one of `parts`
};

// Every record type the game knows, in the tes3conv order (TES3 first).
std::span<const RecordSchema* const> AllSchemas();
// The schema of a record tag (exact bytes), or null.
const RecordSchema* FindSchema(std::string_view tag);

// The flags of every record header (bytes 12 to 15), and the field that
// shows them ("flags").
extern const ValueNames kObjectFlags;
extern const FieldSpec kRecordFlagsField;

// "chop_min" -> "Chop min", "AxeOneHand" -> "Axe one hand",
// "IGNORES_NORMAL_WEAPON_RESISTANCE" -> "Ignores normal weapon resistance".
std::string LabelOf(std::string_view name);
// The field's label, or LabelOf its name.
std::string LabelOf(const FieldSpec& field);

// The name of `value` among `names`, or empty.
std::string_view NameOf(const ValueNames& names, int64_t value);

}  // namespace qm::records
