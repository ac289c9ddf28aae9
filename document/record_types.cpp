#include "document/record_types.h"

#include <array>

namespace qm {
namespace {

struct TypeEntry {
    std::string_view tag;
    std::string_view name;
};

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

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

uint32_t FoldedTag(std::string_view fourBytes) {
    char bytes[4] = {};
    fourBytes.copy(bytes, 4);
    return FoldedTag(bytes);
}

uint8_t TypeIndexOfFolded(uint32_t foldedTag) {
    static const std::array<uint32_t, kTypes.size()> folded = [] {
        std::array<uint32_t, kTypes.size()> out{};
        for (size_t i = 0; i < kTypes.size(); ++i)
            out[i] = FoldedTag(kTypes[i].tag.data());
        return out;
    }();
    for (size_t i = 0; i < folded.size(); ++i)
        if (folded[i] == foldedTag)
            return static_cast<uint8_t>(i);
    return kUnknownType;
}

uint8_t TypeIndexOf(std::string_view tag) {
    return tag.size() == 4 ? TypeIndexOfFolded(FoldedTag(tag)) : kUnknownType;
}

std::string_view TypeName(uint8_t typeIndex) {
    return typeIndex < kTypes.size() ? kTypes[typeIndex].name : std::string_view{};
}

std::string ToItem(std::string_view tag) {
    uint8_t index = TypeIndexOf(tag);
    return std::string(index == kUnknownType ? tag : TypeName(index));
}

}  // namespace qm
