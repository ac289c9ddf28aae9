/*
 * Holds two constant tables that tie a record type and a subrecord to what its text names, with
 * the helpers to read them. A row's types are matched against a record's tag by ListsTag, its
 * offset and width go to FieldText to cut out the text, and GroupName gives a word for its
 * targets. Tag lists are plain strings of four-byte tags with one space between, and ListsTag
 * depends on exactly that layout. The tables are compile-time constants, so the spans and views
 * handed out stay valid for the whole run.
 */
#include "verify/checked_fields.h"

#include <array>

#include "records/fixed_text.h"

namespace qm::verify {
namespace {

// What an inventory, a leveled item list or a cell's reference may hold.
constexpr std::string_view kItems = "ALCH APPA ARMO BOOK CLOT INGR LIGH LOCK MISC PROB REPA WEAP LEVI";
// Holds every tag of kItems and adds ACTI, CONT, CREA, DOOR, LEVC, NPC_ and STAT.
constexpr std::string_view kPlaceable =
    "ACTI ALCH APPA ARMO BOOK CLOT CONT CREA DOOR INGR LEVC LEVI LIGH LOCK MISC NPC_ PROB REPA STAT WEAP";
constexpr std::string_view kScripted = "ACTI ALCH APPA ARMO BOOK CLOT CONT CREA DOOR INGR LIGH LOCK MISC NPC_ PROB REPA WEAP";
constexpr std::string_view kWithIcon = "ALCH APPA ARMO BOOK CLOT INGR LIGH LOCK MISC PROB REPA WEAP";

// A subrecord tag alone does not settle a row: CNAM is a class in NPC_, a sound creature in CREA
// and an owner faction in a cell's reference, so the record type and the place must match too. The
// two numbers are offset and width: 4 and 32 for NPCO read bytes 4 to 35 of the subrecord.
constexpr std::array kIdFields{
    IdField{kScripted, "SCRI", 0, 0, "SCPT", "Script"},
    IdField{"ARMO BOOK CLOT WEAP", "ENAM", 0, 0, "ENCH", "Enchantment"},
    IdField{"CONT CREA NPC_", "NPCO", 4, 32, kItems, "Inventory item"},
    IdField{"CREA NPC_ RACE BSGN", "NPCS", 0, 32, "SPEL", "Spell"},
    IdField{"NPC_", "RNAM", 0, 0, "RACE", "Race"},
    IdField{"NPC_", "CNAM", 0, 0, "CLAS", "Class"},
    IdField{"NPC_", "ANAM", 0, 0, "FACT", "Faction"},
    IdField{"NPC_", "BNAM", 0, 0, "BODY", "Head"},
    IdField{"NPC_", "KNAM", 0, 0, "BODY", "Hair"},
    IdField{"CREA", "CNAM", 0, 0, "CREA", "Sound creature"},
    IdField{"LEVI", "INAM", 0, 0, kItems, "Entry"},
    IdField{"LEVC", "CNAM", 0, 0, "CREA NPC_ LEVC", "Entry"},
    IdField{"ARMO CLOT", "BNAM", 0, 0, "BODY", "Male part"},
    IdField{"ARMO CLOT", "CNAM", 0, 0, "BODY", "Female part"},
    IdField{"SNDG", "CNAM", 0, 0, "CREA", "Creature"},
    IdField{"SNDG", "SNAM", 0, 0, "SOUN", "Sound"},
    IdField{"SSCR", "NAME", 0, 0, "SCPT", "Script"},
    IdField{"DOOR", "SNAM", 0, 0, "SOUN", "Open sound"},
    IdField{"DOOR", "ANAM", 0, 0, "SOUN", "Close sound"},
    IdField{"LIGH", "SNAM", 0, 0, "SOUN", "Sound"},
    IdField{"REGN", "SNAM", 0, 32, "SOUN", "Sound"},
    IdField{"REGN", "BNAM", 0, 0, "LEVC", "Sleep creature"},
    IdField{"MGEF", "CVFX", 0, 0, "STAT", "Casting object"},
    IdField{"MGEF", "HVFX", 0, 0, "STAT", "Hit object"},
    IdField{"MGEF", "AVFX", 0, 0, "STAT", "Area object"},
    IdField{"MGEF", "BVFX", 0, 0, "WEAP", "Bolt object"},
    IdField{"MGEF", "CSND", 0, 0, "SOUN", "Cast sound"},
    IdField{"MGEF", "BSND", 0, 0, "SOUN", "Bolt sound"},
    IdField{"MGEF", "HSND", 0, 0, "SOUN", "Hit sound"},
    IdField{"MGEF", "ASND", 0, 0, "SOUN", "Area sound"},
    IdField{"INFO", "ONAM", 0, 0, "NPC_ CREA", "Actor"},
    IdField{"INFO", "RNAM", 0, 0, "RACE", "Race"},
    IdField{"INFO", "CNAM", 0, 0, "CLAS", "Class"},
    IdField{"INFO", "FNAM", 0, 0, "FACT", "Faction"},
    IdField{"INFO", "DNAM", 0, 0, "FACT", "Player faction"},
    IdField{"CELL", "RGNN", 0, 0, "REGN", "Region"},
    IdField{"CELL", "NAME", 0, 0, kPlaceable, "Object", FieldPlace::CellReference},
    IdField{"CELL", "ANAM", 0, 0, "NPC_", "Owner", FieldPlace::CellReference},
    IdField{"CELL", "BNAM", 0, 0, "GLOB", "Global variable", FieldPlace::CellReference},
    IdField{"CELL", "CNAM", 0, 0, "FACT", "Owner faction", FieldPlace::CellReference},
    IdField{"CELL", "KNAM", 0, 0, "MISC", "Key", FieldPlace::CellReference},
    IdField{"CELL", "TNAM", 0, 0, "SPEL", "Trap", FieldPlace::CellReference},
    IdField{"CELL", "XSOL", 0, 0, "CREA", "Soul", FieldPlace::CellReference},
    IdField{"CELL", "DNAM", 0, 0, "CELL", "Destination cell", FieldPlace::CellReference},
};

// These rows have no offset or width, so they can only describe a path that starts at the first
// byte of its subrecord.
constexpr std::array kAssetFields{
    AssetField{"ACTI ALCH APPA ARMO BODY BOOK CLOT CONT CREA DOOR INGR LIGH LOCK MISC NPC_ PROB REPA STAT WEAP",
               "MODL", AssetKind::Mesh, "Model"},
    AssetField{kWithIcon, "ITEX", AssetKind::Icon, "Icon"},
    AssetField{"MGEF", "ITEX", AssetKind::Icon, "Icon"},
    AssetField{"MGEF", "PTEX", AssetKind::Texture, "Particle texture"},
    AssetField{"BSGN", "TNAM", AssetKind::Texture, "Image"},
    AssetField{"LTEX", "DATA", AssetKind::Texture, "Texture"},
    AssetField{"SOUN", "FNAM", AssetKind::Sound, "Sound file"},
    AssetField{"INFO", "SNAM", AssetKind::Sound, "Sound file"},
};

}  // namespace

std::span<const IdField> IdFields() { return kIdFields; }
std::span<const AssetField> AssetFields() { return kAssetFields; }

std::string_view ItemTypes() { return kItems; }

// Compares the whole text of the list, so the same tags in another order get the empty answer.
std::string_view GroupName(std::string_view refers) {
    return refers == kItems ? "item" : refers == kPlaceable ? "object" : std::string_view{};
}

std::string_view AssetFolder(AssetKind kind) {
    switch (kind) {
    case AssetKind::Mesh: return "meshes\\";
    case AssetKind::Icon: return "icons\\";
    case AssetKind::Texture: return "textures\\";
    case AssetKind::Sound: break;
    }
    // Sound leaves the switch by break, so this return also serves any value outside the
    // enumeration.
    return "sound\\";
}

// Steps five bytes at a time, a tag and its space: "ARMO CLOT" is compared at 0 and at 5. The
// bound asks for four bytes only, since no space follows the last tag. An empty list holds
// nothing.
bool ListsTag(std::string_view tags, std::string_view tag) {
    for (size_t at = 0; at + 4 <= tags.size(); at += 5)
        if (tags.substr(at, 4) == tag)
            return true;
    return false;
}

// The size test comes first because substr throws for a start beyond the end. A width that reaches
// past the data is cut to what is there: offset 4 and width 32 in 20 bytes give 16.
std::string_view FieldText(std::string_view data, uint16_t at, uint16_t width) {
    if (data.size() <= at)
        return {};
    std::string_view text = data.substr(at, width == 0 ? std::string_view::npos : width);
    return TextUpToNul(text);
}

}  // namespace qm::verify
