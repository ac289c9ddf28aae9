/*
 * Maps a four-letter record tag to its full display name by walking one fixed table, and hands out
 * the table's tags as a list. Lookups ignore ASCII case through EqualIgnoringAsciiCase. The
 * results are views of static data, so callers may keep them.
 */
#include "document/record_type_names.h"

#include <array>
#include <utility>

#include "document/record_types.h"

namespace qm {
namespace {

// The array length is spelled out, so adding an entry means raising 43 too. The order here is the
// order FormatTags reports.
constexpr std::array<std::pair<std::string_view, std::string_view>, 43> kFullNames{{
    {"TES3", "Plugin Header"},     {"GMST", "Game Setting"},    {"GLOB", "Global Variable"},
    {"CLAS", "Class"},             {"FACT", "Faction"},         {"RACE", "Race"},
    {"SOUN", "Sound"},             {"SKIL", "Skill"},           {"MGEF", "Magic Effect"},
    {"SCPT", "Script"},            {"REGN", "Region"},          {"BSGN", "Birthsign"},
    {"LTEX", "Land Texture"},      {"STAT", "Static"},          {"DOOR", "Door"},
    {"MISC", "Misc Item"},         {"WEAP", "Weapon"},          {"CONT", "Container"},
    {"SPEL", "Spell"},             {"CREA", "Creature"},        {"BODY", "Body Part"},
    {"LIGH", "Light"},             {"ENCH", "Enchantment"},     {"NPC_", "NPC"},
    {"ARMO", "Armor"},             {"CLOT", "Clothing"},        {"REPA", "Repair Item"},
    {"ACTI", "Activator"},         {"APPA", "Alchemy Apparatus"}, {"LOCK", "Lockpick"},
    {"PROB", "Probe"},             {"INGR", "Ingredient"},      {"BOOK", "Book"},
    {"ALCH", "Potion"},            {"LEVI", "Leveled Item"},    {"LEVC", "Leveled Creature"},
    {"CELL", "Cell"},              {"LAND", "Landscape"},       {"PGRD", "Path Grid"},
    {"SNDG", "Sound Generator"},   {"DIAL", "Dialogue Topic"},  {"INFO", "Dialogue Response"},
    {"SSCR", "Start Script"},
}};

}  // namespace

std::string_view FullTypeName(std::string_view tag) {
    for (const auto& [known, name] : kFullNames)
        if (EqualIgnoringAsciiCase(known, tag))
            return name;
    // Also reached by a tag that isn't four characters long, since the comparison rejects unequal
    // lengths first.
    return {};
}

std::span<const std::string_view> FormatTags() {
    // Built once, on the first call. It has to be static because the returned span only points at
    // it.
    static const std::array<std::string_view, kFullNames.size()> tags = [] {
        std::array<std::string_view, kFullNames.size()> out{};
        for (size_t i = 0; i < kFullNames.size(); ++i)
            out[i] = kFullNames[i].first;
        return out;
    }();
    return tags;
}

}  // namespace qm
