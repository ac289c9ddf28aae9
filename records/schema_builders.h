/*
 * Builds table entries as constant expressions, from the inside out: field builders fill a
 * FieldSpec, Sub puts an array of fields under a tag, and Part, Own or List puts arrays of
 * subrecords into a part. Modifiers such as Times, Labelled and Variant take a spec by value and
 * return the changed copy, so calls can nest. The specs hold spans, views and pointers, not copies
 * of what they name, so the arrays, names and value tables passed in must outlive them; the shared
 * ones below are therefore namespace-scope constants, declared before the specs that use them.
 */
#pragma once
// Short constructors for the schema's tables, and the parts that many record
// types share (NAME, FNAM, SCRI, MODL, ITEX, DELE). Only the table files
// include this.
#include "records/schema.h"
#include "records/value_names.h"

namespace qm::records::build {

// The base of the number builders. Count stays 1 and shape stays List unless Times changes them.
constexpr FieldSpec Num(std::string_view name, uint16_t width, bool isSigned) {
    FieldSpec f;
    f.name = name;
    f.kind = FieldKind::Integer;
    f.width = width;
    f.isSigned = isSigned;
    return f;
}
constexpr FieldSpec U8(std::string_view name) { return Num(name, 1, false); }
constexpr FieldSpec I8(std::string_view name) { return Num(name, 1, true); }
constexpr FieldSpec U16(std::string_view name) { return Num(name, 2, false); }
constexpr FieldSpec I16(std::string_view name) { return Num(name, 2, true); }
constexpr FieldSpec U32(std::string_view name) { return Num(name, 4, false); }
constexpr FieldSpec I32(std::string_view name) { return Num(name, 4, true); }
constexpr FieldSpec U64(std::string_view name) { return Num(name, 8, false); }
// Starts from Num for the name and the width of 4, then replaces the kind; the sign setting has no
// meaning for a float.
constexpr FieldSpec F32(std::string_view name) {
    FieldSpec f = Num(name, 4, false);
    f.kind = FieldKind::Float;
    return f;
}
constexpr FieldSpec Bool(std::string_view name, uint16_t width = 1) {
    FieldSpec f = Num(name, width, false);
    f.kind = FieldKind::Boolean;
    return f;
}
constexpr FieldSpec Marker(std::string_view name) {
    FieldSpec f = Num(name, 4, false);
    f.kind = FieldKind::Marker;
    return f;
}
// Keeps the address of `names`, so pass a table with static lifetime, never a temporary.
constexpr FieldSpec Enum(std::string_view name, uint16_t width, bool isSigned, const ValueNames& names) {
    FieldSpec f = Num(name, width, isSigned);
    f.kind = FieldKind::Enumeration;
    f.names = &names;
    return f;
}
constexpr FieldSpec Flags(std::string_view name, uint16_t width, const ValueNames& names) {
    FieldSpec f = Num(name, width, false);
    f.kind = FieldKind::Flags;
    f.names = &names;
    return f;
}
// A word split into named parts (bits elsewhere are kept, unnamed).
constexpr FieldSpec Word(std::string_view name, uint16_t width, std::span<const FieldSpec> parts) {
    // The kind stays Integer; it is the members that mark the word as split. Width is the whole
    // word's, in bytes, while the parts are placed in bits.
    FieldSpec f = Num(name, width, false);
    f.members = parts;
    return f;
}
// Bits(part, 4, 4) names bits 4 to 7. Shift and bits together must stay within the width of the
// enclosing word, which is not checked here.
constexpr FieldSpec Bits(FieldSpec part, uint8_t shift, uint8_t bits) {
    part.shift = shift;
    part.bits = bits;
    return part;
}
// Text to the subrecord's end (width 0) or in a field of `width` bytes.
constexpr FieldSpec Str(std::string_view name, uint16_t width = 0) {
    // The width is set even when it is 0, because a FieldSpec starts with a width of 4 and would
    // otherwise describe a four-byte text.
    FieldSpec f;
    f.name = name;
    f.kind = FieldKind::Text;
    f.width = width;
    return f;
}
// Here `refers` is one string of four-byte tags separated by spaces, as in kItemTags below.
constexpr FieldSpec Ref(std::string_view name, std::string_view refers, uint16_t width = 0) {
    FieldSpec f = Str(name, width);
    f.kind = FieldKind::Id;
    f.refers = refers;
    return f;
}
constexpr FieldSpec Asset(std::string_view name, AssetKind kind) {
    FieldSpec f = Str(name);
    f.kind = FieldKind::Asset;
    f.asset = kind;
    return f;
}
// Packed from the start, so the bytes become one base64 string in JSON rather than a list of
// numbers.
constexpr FieldSpec Blob(std::string_view name, uint16_t width = 0) {
    FieldSpec f = Str(name, width);
    f.kind = FieldKind::Bytes;
    f.packed = true;
    return f;
}
// Width is 0 because an element's size follows from its members; `count` repeats the whole set of
// members, not a single field.
constexpr FieldSpec Group(std::string_view name, std::span<const FieldSpec> members, uint16_t count = 1) {
    FieldSpec f;
    f.name = name;
    f.kind = FieldKind::Group;
    f.width = 0;
    f.members = members;
    f.count = count;
    return f;
}
// Replaces the count rather than multiplying it, so nesting two calls keeps the outer one.
// Times(F32("rotation"), 3) describes 12 bytes.
constexpr FieldSpec Times(FieldSpec f, uint16_t count, Shape shape = Shape::List) {
    f.count = count;
    f.shape = shape;
    return f;
}
constexpr FieldSpec Labelled(FieldSpec f, std::string_view label) {
    f.label = label;
    return f;
}
constexpr FieldSpec Packed(FieldSpec f) {
    f.packed = true;
    return f;
}

// Leave `size` at 0 for data of varying length, such as text to the subrecord's end. A fixed size
// must equal the sum of the field widths times their counts.
constexpr SubrecordSpec Sub(std::string_view tag, std::span<const FieldSpec> fields, uint32_t size = 0) {
    SubrecordSpec s;
    s.tag = tag;
    s.fields = fields;
    s.size = size;
    return s;
}
constexpr SubrecordSpec Variant(SubrecordSpec s, std::string_view variant) {
    s.variant = variant;
    return s;
}
constexpr SubrecordSpec Wrapped(SubrecordSpec s, std::string_view wrap) {
    s.wrap = wrap;
    return s;
}

// Makes a part that occurs once; List is the same with `repeated` set. Followers are joined to an
// element only directly after its lead, so a subrecord that can stand alone needs a part of its
// own.
constexpr PartSpec Part(std::string_view name, PartShape shape, std::span<const SubrecordSpec> leads,
                        std::span<const SubrecordSpec> followers = {}) {
    PartSpec p;
    p.name = name;
    p.shape = shape;
    p.leads = leads;
    p.followers = followers;
    return p;
}
// One subrecord whose fields are members of the record.
constexpr PartSpec Own(std::span<const SubrecordSpec> leads) { return Part({}, PartShape::Inline, leads); }
constexpr PartSpec List(std::string_view name, PartShape shape, std::span<const SubrecordSpec> leads,
                        std::span<const SubrecordSpec> followers = {}) {
    PartSpec p = Part(name, shape, leads, followers);
    p.repeated = true;
    return p;
}

// The tags IDs name.
inline constexpr std::string_view kItemTags =
    "ALCH APPA ARMO BOOK CLOT INGR LIGH LOCK MISC PROB REPA WEAP LEVI";
inline constexpr std::string_view kSpellTags = "SPEL";
inline constexpr std::string_view kActorTags = "NPC_ CREA LEVC";
// NPC_ keeps its underscore, since tags are exactly four bytes.
inline constexpr std::string_view kObjectTags =
    "ACTI ALCH APPA ARMO BODY BOOK CLOT CONT CREA DOOR INGR LEVC LEVI LIGH LOCK MISC NPC_ PROB REPA STAT WEAP";

// Fields and subrecords many types share.
inline constexpr FieldSpec kIdField[] = {Labelled(Str("id"), "ID")};
inline constexpr FieldSpec kNameField[] = {Str("name")};
inline constexpr FieldSpec kScriptField[] = {Ref("script", "SCPT")};
inline constexpr FieldSpec kMeshField[] = {Asset("mesh", AssetKind::Mesh)};
inline constexpr FieldSpec kIconField[] = {Asset("icon", AssetKind::Icon)};
inline constexpr FieldSpec kEnchantingField[] = {Ref("enchanting", "ENCH")};
inline constexpr FieldSpec kSpellField[] = {Ref("spells", "SPEL")};
inline constexpr FieldSpec kDeletedField[] = {Marker("deleted")};

inline constexpr SubrecordSpec kNameSub[] = {Sub("NAME", kIdField)};
inline constexpr SubrecordSpec kFnamSub[] = {Sub("FNAM", kNameField)};
inline constexpr SubrecordSpec kScriSub[] = {Sub("SCRI", kScriptField)};
inline constexpr SubrecordSpec kModlSub[] = {Sub("MODL", kMeshField)};
inline constexpr SubrecordSpec kItexSub[] = {Sub("ITEX", kIconField)};
// ENAM has two layouts: here it is the text ID of an enchantment, in kEffectSub a 24-byte effect.
// A type's table must list the part that fits its records.
inline constexpr SubrecordSpec kEnamSub[] = {Sub("ENAM", kEnchantingField)};
inline constexpr SubrecordSpec kNpcsSub[] = {Sub("NPCS", kSpellField)};
inline constexpr SubrecordSpec kDeleSub[] = {Sub("DELE", kDeletedField)};

inline constexpr PartSpec kIdPart = Own(kNameSub);
inline constexpr PartSpec kNamePart = Own(kFnamSub);
inline constexpr PartSpec kScriptPart = Own(kScriSub);
inline constexpr PartSpec kMeshPart = Own(kModlSub);
inline constexpr PartSpec kIconPart = Own(kItexSub);
inline constexpr PartSpec kEnchantingPart = Own(kEnamSub);
// Repeated, so several NPCS subrecords gather into one "spells" list, one element for each.
inline constexpr PartSpec kSpellsPart = List("spells", PartShape::Inline, kNpcsSub);
inline constexpr PartSpec kDeletedPart = Own(kDeleSub);

// The magic effects of spells, enchantments and potions (ENAM, 24 bytes).
inline constexpr FieldSpec kEffectFields[] = {
    Enum("magic_effect", 2, true, kEffectId), Enum("skill", 1, true, kSkillId), Enum("attribute", 1, true, kAttributeId),
    Enum("range", 4, false, kEffectRange),    U32("area"),
    U32("duration"),                          U32("min_magnitude"),
    U32("max_magnitude"),
};
// The fields add up to the size: 2 + 1 + 1 bytes for effect, skill and attribute, then five of 4
// bytes, 24 in all. A changed width must change this number too.
inline constexpr SubrecordSpec kEffectSub[] = {Sub("ENAM", kEffectFields, 24)};
inline constexpr PartSpec kEffectsPart = List("effects", PartShape::Object, kEffectSub);

// Inventories (NPCO, 36 bytes): count and item.
inline constexpr FieldSpec kInventoryFields[] = {I32("count"), Ref("id", kItemTags, 32)};
// 4 bytes of count and a 32-byte ID make 36. The ID has a fixed width here, unlike NAME, whose
// text runs to the subrecord's end.
inline constexpr SubrecordSpec kInventorySub[] = {Sub("NPCO", kInventoryFields, 36)};
inline constexpr PartSpec kInventoryPart = List("inventory", PartShape::Tuple, kInventorySub);

// Travel destinations (DODT, 24 bytes, and the interior cell's name in DNAM).
inline constexpr FieldSpec kDestinationFields[] = {Times(F32("translation"), 3), Times(F32("rotation"), 3)};
inline constexpr FieldSpec kDestinationCellField[] = {Ref("cell", "CELL")};
// Two arrays of three 4-byte floats make 24. Lead and follower stay separate arrays, so that a
// part can take DODT in `leads` and DNAM in `followers`.
inline constexpr SubrecordSpec kDestinationSub[] = {Sub("DODT", kDestinationFields, 24)};
inline constexpr SubrecordSpec kDestinationCellSub[] = {Sub("DNAM", kDestinationCellField)};

}  // namespace qm::records::build
