/*
 * Maps four-letter record tags to small indices into one constant table, and those indices back to
 * a display name or a lower-case tag. A lookup folds the tag into an integer and probes a hash
 * table that is built from the constant table on first use. A tag that is not listed gives
 * kUnknownType, which the reverse functions turn into an empty view and ToItem into the tag as
 * given.
 */
#include "document/record_types.h"

#include <array>

namespace qm {
namespace {

struct TypeEntry {
    std::string_view tag;
    std::string_view name;
};

// A row's position is its type index ("cell" is 0, "npc_" is 2), so reordering rows renumbers the
// types. Names may repeat, as for "sndg" and "soun", so a name does not identify a tag.
constexpr std::array<TypeEntry, 26> kTypes{{
    {"cell", "Cell"},          {"scpt", "Script"},    {"npc_", "NPC"},
    {"glob", "Global"},        {"ingr", "Ingredient"}, {"acti", "Activator"},
    {"cont", "Container"},     {"door", "Door"},      {"ligh", "Light"},
    {"stat", "Static"},        {"levi", "Lev Item"},  {"weap", "Weapon"},
    {"prob", "Probe"},         {"lock", "Lockpick"},  {"alch", "Alchemy"},
    {"levc", "Lev Creature"},  {"dial", "Topic"},     {"info", "Info/Responce"},
    {"clot", "Clothing"},      {"book", "Book"},      {"bprt", "Body Part"},
    {"misc", "Misc"},          {"sndg", "Sound"},     {"soun", "Sound"},
    {"ltex", "Texture"},       {"land", "Landscape"},
}};

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAsciiChar(c);
    return out;
}

namespace {

// The folded tags of the type table in an open-addressed hash table: one or
// two probes per record instead of a walk over every type. Empty slots hold
// kUnknownType, so a lookup of any tag, 0 included, stops at the first one.
class TypeLookup {
public:
    TypeLookup() {
        for (size_t i = 0; i < kTypes.size(); ++i) {
            const uint32_t tag = FoldedTag(kTypes[i].tag.data());
            size_t slot = SlotOf(tag);
            // A taken slot passes the tag on to the next, wrapping from 127 to 0; IndexOf must
            // probe in the same order to find it.
            while (slots_[slot].index != kUnknownType)
                slot = (slot + 1) % kSlots;
            slots_[slot] = {tag, static_cast<uint8_t>(i)};
        }
    }

    uint8_t IndexOf(uint32_t foldedTag) const {
        for (size_t slot = SlotOf(foldedTag);; slot = (slot + 1) % kSlots) {
            const Slot& entry = slots_[slot];
            if (entry.index == kUnknownType || entry.tag == foldedTag)
                return entry.index;
        }
    }

private:
    static constexpr int kSlotBits = 7;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;
    // The probing loops end only at a match or an empty slot, so free slots must remain; 26 of 128
    // are taken.
    static_assert(kTypes.size() < kSlots / 2, "keep the table sparse");
    static size_t SlotOf(uint32_t tag) { return TagSlot(tag, kSlotBits); }
    struct Slot {
        uint32_t tag = 0;
        uint8_t index = kUnknownType;
    };
    std::array<Slot, kSlots> slots_{};
};

}  // namespace

uint8_t TypeIndexOfFolded(uint32_t foldedTag) {
    // Built once, on the first call, even when several threads make it together.
    static const TypeLookup lookup;
    return lookup.IndexOf(foldedTag);
}

uint8_t TypeIndexOf(std::string_view tag) {
    return tag.size() == 4 ? TypeIndexOfFolded(FoldedTag(tag)) : kUnknownType;
}

std::string_view TypeName(uint8_t typeIndex) {
    return typeIndex < kTypes.size() ? kTypes[typeIndex].name : std::string_view{};
}

std::string_view TypeTag(uint8_t typeIndex) {
    return typeIndex < kTypes.size() ? kTypes[typeIndex].tag : std::string_view{};
}

std::string ToItem(std::string_view tag) {
    uint8_t index = TypeIndexOf(tag);
    return std::string(index == kUnknownType ? tag : TypeName(index));
}

}  // namespace qm
